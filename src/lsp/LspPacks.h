#pragma once

#include <base/Json.h>
#include <base/Result.h>

#include <optional>
#include <string>
#include <string_view>

namespace pavix::host {
class App;
class Settings;
}

namespace pavix::lsp {

// One row of the pack table, with the address and digest the settings give
// (`site.host`, `lsp.sha256.<tool>`).
struct LspPackInfo {
    std::string tool_id;
    // "https://HOST/editor/pavix-lsp-TOOL.zip"; empty while no host is set.
    std::string download_url;
    std::string sha256;
    bool needs_node { false };
};

struct LspPackStatus {
    std::string tool_id;
    bool lsp_installed { false };
    bool node_required { false };
    bool node_installed { false };
};

// The row of one of the ten tools (compared exactly), or none.
std::optional<LspPackInfo> lsp_pack_info(host::Settings const& settings, std::string_view tool_id);
// The Node.js runtime's download, which is not a row of the table.
LspPackInfo node_runtime_download(host::Settings const& settings);

Result<LspPackStatus> lsp_pack_status(host::App& app, std::string const& tool_id);
Json lsp_pack_status_to_json(LspPackStatus const& status);

// The whole body of a GET of `url`, when its SHA-256 digest equals
// `expected_sha256` (letter case aside).
Result<std::string> download_with_sha256(host::App& app, std::string const& url, std::string const& expected_sha256);
// Whether two digests match: same length, ASCII letters compared without case.
bool digests_match(std::string_view actual, std::string_view expected);

Result<void> install_node_runtime(host::App& app);
Result<LspPackStatus> install_lsp_pack(host::App& app, std::string const& tool_id);
Result<LspPackStatus> uninstall_lsp_pack(host::App& app, std::string const& tool_id);

}
