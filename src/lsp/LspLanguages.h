#pragma once

#include <base/Result.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {
class App;
}

namespace pavix::lsp {

// The description of one server process.
struct LanguageServerLaunch {
    // A full path, or a bare command name looked up on the child's PATH.
    std::string program;
    std::vector<std::string> args;
    // Folders put in front of the child's PATH.
    std::vector<std::string> extra_path_dirs;
    std::string language_id;
};

struct LanguageEntry {
    std::string_view language_id;
    std::string_view tool_id;
};

// The lower-cased extension of the path's last component; none for a name
// without a dot, a name whose only dot leads (".bashrc") and "." or "..".
std::optional<std::string> document_extension(std::string_view path);
// The language and tool of a lower-cased extension.
std::optional<LanguageEntry> language_for_extension(std::string_view extension);

// The tool's server command names, in order; empty for an unknown id.
std::vector<std::string_view> const& tool_commands(std::string_view tool_id);

// The data root (the local application-data folder), created 0700 as the
// state folders are.
Result<std::filesystem::path> lsp_data_root(host::App& app);
std::filesystem::path lsp_pack_dir(std::filesystem::path const& root, std::string_view tool_id);
std::filesystem::path node_exe_path(std::filesystem::path const& root);
std::filesystem::path pack_server_path(std::filesystem::path const& root, std::string_view tool_id, std::string_view language_id);
bool web_servers_installed(std::filesystem::path const& root);
std::optional<std::filesystem::path> find_jdtls_launcher(std::filesystem::path const& java_pack);
// The Java pack's configuration folder of this platform.
std::filesystem::path java_config_dir(std::filesystem::path const& java_pack);
std::optional<std::filesystem::path> find_pack_java(std::filesystem::path const& java_pack);
std::optional<std::filesystem::path> find_pack_go_bin(std::filesystem::path const& go_pack);

// The launch for a document, or none when its extension has no server. The
// data root is made only for a known extension; when it cannot be made the
// command on PATH is used.
std::optional<LanguageServerLaunch> resolve_language_server(host::App& app, std::string_view path);
// The same with the data root given (none: it could not be made).
std::optional<LanguageServerLaunch> resolve_language_server_in(
    std::optional<std::filesystem::path> const& root, LanguageEntry language);

// The child's PATH: the extra folders, then the editor's entries, joined
// with ":". None (PATH inherited) when there are no extra folders or a
// folder's name holds ":", which no PATH entry can.
std::optional<std::string> child_path_value(std::vector<std::string> const& extra_dirs, std::optional<std::string> const& editor_path);

}
