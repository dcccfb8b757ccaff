#pragma once

#include <base/Json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::lsp {

struct LspToolStatus {
    std::string tool_id;
    bool available { false };
    std::vector<std::string> commands;
};

// Whether a command is found on the editor's PATH; rust-analyzer only when
// "rust-analyzer --version" also exits with 0 within the probe limit.
bool command_on_path(std::string const& name);

// The tool's commands, probed in order up to the first one found.
LspToolStatus lsp_tool_status(std::string const& tool_id);
Json lsp_tool_status_to_json(LspToolStatus const& status);

// The major version in a Java runtime's "-version" text: the first white-space
// separated piece that, stripped of double quotes at both ends, starts with
// a digit; "1.N" counts as N. None when there is no readable one.
std::optional<uint32_t> java_major_version(std::string_view text);
// An unsigned 32-bit decimal with an optional "+".
std::optional<uint32_t> parse_version_number(std::string_view text);
// Whether the program reports a major version of 21 or later within the
// probe limit (standard output and error output both read).
bool java_runtime_supported(std::string const& program);

}
