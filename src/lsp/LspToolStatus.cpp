/*
 * Finds out whether a language tool's commands can be used on this machine and whether a Java
 * program is recent enough. A status query tests the tool's commands against PATH until one
 * passes, and a separate step turns the record into JSON. The Java check runs the program, cuts
 * the version piece from its text and reads the major number. Nothing is stored here between
 * calls, so a new query probes again.
 */
#include "LspToolStatus.h"

#include "LspFraming.h"
#include "LspLanguages.h"

#include <base/Utf8.h>
#include <files/Unicode.h>
#include <host/Process.h>

namespace pavix::lsp {

bool command_on_path(std::string const& name)
{
    if (!host::find_on_path(name))
        return false;
    // The lookup comes first, so no process is started for a missing name; for other names being
    // found is enough.
    if (name != "rust-analyzer")
        return true;
    auto probe = host::run_probe(name, { "--version" }, false, host::PROBE_TIME_LIMIT);
    return probe.exit_code == 0;
}

LspToolStatus lsp_tool_status(std::string const& tool_id)
{
    LspToolStatus status;
    status.tool_id = tool_id;
    for (auto command : tool_commands(tool_id)) {
        status.commands.emplace_back(command);
        // Later commands are still listed after one passes, but no longer probed.
        if (!status.available)
            status.available = command_on_path(std::string(command));
    }
    return status;
}

Json lsp_tool_status_to_json(LspToolStatus const& status)
{
    Json record = Json::object();
    record.set("toolId", status.tool_id);
    record.set("available", status.available);
    Json commands = Json::array();
    for (auto const& command : status.commands)
        commands.push(Json(command));
    record.set("commands", std::move(commands));
    return record;
}

std::optional<uint32_t> parse_version_number(std::string_view text)
{
    auto number = parse_unsigned_decimal(text, UINT32_MAX);
    if (!number)
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

namespace {

// The version piece: the first white-space separated piece that starts with
// a digit once its double quotes at both ends are stripped.
std::optional<std::string_view> version_piece(std::string_view text)
{
    size_t offset = 0;
    while (offset < text.size()) {
        size_t start = offset;
        size_t length = 0;
        while (offset < text.size()) {
            char32_t c = decode_code_point(text, offset, length);
            if (files::is_white_space(c))
                break;
            offset += length;
        }
        std::string_view piece = text.substr(start, offset - start);
        while (!piece.empty() && piece.front() == '"')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == '"')
            piece.remove_suffix(1);
        // For the text openjdk version "21.0.2" the first two words fail here and the third gives
        // 21.0.2.
        if (!piece.empty() && piece.front() >= '0' && piece.front() <= '9')
            return piece;
        if (offset < text.size()) {
            decode_code_point(text, offset, length);
            offset += length;
        }
    }
    return std::nullopt;
}

}

std::optional<uint32_t> java_major_version(std::string_view text)
{
    auto piece = version_piece(text);
    if (!piece)
        return std::nullopt;
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end to push the last part, so parts[0] exists even without a
    // separator: 1.8.0_292 gives 1, 8 and 0_292, hence 8; 17-ea gives 17.
    for (size_t i = 0; i <= piece->size(); ++i) {
        if (i == piece->size() || (*piece)[i] == '.' || (*piece)[i] == '-') {
            parts.push_back(piece->substr(start, i - start));
            start = i + 1;
        }
    }
    auto first = parse_version_number(parts[0]);
    if (!first)
        return std::nullopt;
    if (*first != 1)
        return first;
    if (parts.size() < 2)
        return std::nullopt;
    return parse_version_number(parts[1]);
}

bool java_runtime_supported(std::string const& program)
{
    auto probe = host::run_probe(program, { "-version" }, true, host::PROBE_TIME_LIMIT);
    if (!probe.started || !probe.finished)
        return false;
    // The exit code is not looked at; an unreadable version counts as unsupported.
    auto major = java_major_version(utf8_lossy(probe.output) + utf8_lossy(probe.error_output));
    return major && *major >= 21;
}

}
