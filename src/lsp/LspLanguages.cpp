/*
 * Turns a document's path into the command that starts its language server. The last name's
 * extension is lower-cased and looked up in a fixed table, which gives a language id for the
 * server and a tool id that names the pack folder. A pack under the data root is preferred, and
 * when a needed file is absent the choice falls back to a bare command name. Nothing is cached
 * between calls: the disk is looked at on each resolve, so a pack added later is found the next
 * time. The extra folders of a launch are joined into a PATH value by a separate step.
 */
#include "LspLanguages.h"

#include <base/Utf8.h>
#include <files/PathTests.h>
#include <files/Unicode.h>
#include <host/App.h>
#include <state/StateFolders.h>

#include <array>
#include <system_error>

namespace pavix::lsp {

namespace {

namespace fs = std::filesystem;

// The views point at string literals, so an entry copied out of the table stays valid for the
// whole run.
struct ExtensionRow {
    std::string_view extension;
    LanguageEntry entry;
};

// Keys are lower-case and carry no dot, because the lookup compares them exactly. The count must
// match the rows: a larger one would add rows with an empty extension, and those would match "a.",
// whose extension is the empty string.
constexpr std::array<ExtensionRow, 31> EXTENSIONS { {
    { "c", { "c", "cpp" } }, { "h", { "c", "cpp" } },
    { "cc", { "cpp", "cpp" } }, { "cpp", { "cpp", "cpp" } }, { "cxx", { "cpp", "cpp" } },
    { "hh", { "cpp", "cpp" } }, { "hpp", { "cpp", "cpp" } }, { "hxx", { "cpp", "cpp" } },
    { "go", { "go", "go" } },
    { "rs", { "rust", "rust" } },
    { "py", { "python", "python" } },
    { "java", { "java", "java" } },
    { "lua", { "lua", "lua" } },
    { "php", { "php", "php" } }, { "phtml", { "php", "php" } },
    { "yaml", { "yaml", "yaml" } }, { "yml", { "yaml", "yaml" } },
    { "json", { "json", "web" } },
    { "html", { "html", "web" } }, { "htm", { "html", "web" } },
    { "css", { "css", "web" } },
    { "scss", { "scss", "web" } }, { "sass", { "scss", "web" } },
    { "ts", { "typescript", "typescript" } }, { "mts", { "typescript", "typescript" } }, { "cts", { "typescript", "typescript" } },
    { "tsx", { "typescriptreact", "typescript" } },
    { "js", { "javascript", "typescript" } }, { "mjs", { "javascript", "typescript" } }, { "cjs", { "javascript", "typescript" } },
    { "jsx", { "javascriptreact", "typescript" } },
} };

// The file names of this platform, in one place.
struct PlatformNames {
    // The server names are relative to the tool's own pack folder.
    char const* lua_server = "bin/lua-language-server";
    char const* rust_server = "rust-analyzer";
    char const* go_server = "gopls";
    char const* cpp_server = "bin/clangd";
    // Relative to the data root, unlike the servers, since the packs run by node share one
    // runtime.
    char const* node = "runtime/node/node";
    // The order is the preference: the first one that exists as a file wins, so a "jre" folder
    // beats a "jdk" folder.
    std::array<char const*, 5> java { "jre/bin/java", "jdk/bin/java", "runtime/java/bin/java", "runtime/jre/bin/java", "runtime/jdk/bin/java" };
    std::array<char const*, 3> go_bin { "bin", "go/bin", "runtime/go/bin" };
    char const* go_program = "go";
    char const* java_config = "config_linux";
};
constexpr PlatformNames NAMES {};

bool exists_as_file(fs::path const& path)
{
    return files::path_is_file(path.string());
}

// Paths go to exec as the bytes they are.
std::string path_text(fs::path const& path)
{
    return path.string();
}

// The fallback launch, which checks nothing on disk and leaves finding the program to PATH.
LanguageServerLaunch command_launch(LanguageEntry language)
{
    std::string_view tool = language.tool_id;
    LanguageServerLaunch launch;
    launch.language_id = std::string(language.language_id);
    // One web tool covers three servers, so the language id picks the program; css and scss both
    // end in the last branch.
    if (tool == "web") {
        if (language.language_id == "html")
            launch.program = "vscode-html-language-server";
        else if (language.language_id == "json")
            launch.program = "vscode-json-language-server";
        else
            launch.program = "vscode-css-language-server";
    } else {
        // Calling front() needs a non-empty list, so each tool id used in EXTENSIONS must also
        // have a row in tool_commands.
        launch.program = std::string(tool_commands(tool).front());
    }
    // These four are started without arguments; the others, lua included, are told to talk over
    // standard input and output.
    if (tool != "go" && tool != "rust" && tool != "java" && tool != "cpp")
        launch.args = { "--stdio" };
    return launch;
}

}

std::optional<std::string> document_extension(std::string_view path)
{
    size_t slash = path.rfind('/');
    // A path ending in a slash gives an empty name here: "/x/a.c/" has no extension.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    // "a." gives an empty string rather than none; the table lookup then refuses it. Bytes that
    // are not UTF-8 are replaced before the lower-casing.
    return files::lower_case(utf8_lossy(name.substr(dot + 1)));
}

std::optional<LanguageEntry> language_for_extension(std::string_view extension)
{
    for (auto const& row : EXTENSIONS) {
        if (row.extension == extension)
            return row.entry;
    }
    return std::nullopt;
}

// The reference points into a static table and stays valid after the call.
std::vector<std::string_view> const& tool_commands(std::string_view tool_id)
{
    static std::vector<std::pair<std::string_view, std::vector<std::string_view>>> const TABLE {
        { "go", { "gopls" } },
        { "web", { "vscode-html-language-server", "vscode-css-language-server", "vscode-json-language-server" } },
        { "php", { "intelephense" } },
        { "cpp", { "clangd" } },
        { "lua", { "lua-language-server" } },
        { "rust", { "rust-analyzer" } },
        { "yaml", { "yaml-language-server" } },
        { "java", { "jdtls" } },
        { "python", { "pyright-langserver" } },
        { "typescript", { "typescript-language-server" } },
    };
    // Static so that an unknown id can also be answered by reference.
    static std::vector<std::string_view> const NONE;
    for (auto const& [tool, commands] : TABLE) {
        if (tool == tool_id)
            return commands;
    }
    return NONE;
}

Result<fs::path> lsp_data_root(host::App& app)
{
    fs::path root = app.local_data_dir();
    // A relative root would depend on the current folder, so it is refused like an empty one.
    if (root.empty() || !root.is_absolute())
        return Error { UNKNOWN_PATH_TEXT };
    TRY(create_state_folders(root));
    return root;
}

fs::path lsp_pack_dir(fs::path const& root, std::string_view tool_id)
{
    return root / "lsp" / tool_id;
}

fs::path node_exe_path(fs::path const& root)
{
    return root / NAMES.node;
}

// Only builds the path and does not look at the disk; callers test whether the file is there.
// Tools without a branch of their own, java among them, end at "server.js".
fs::path pack_server_path(fs::path const& root, std::string_view tool_id, std::string_view language_id)
{
    fs::path pack = lsp_pack_dir(root, tool_id);
    if (tool_id == "lua")
        return pack / NAMES.lua_server;
    if (tool_id == "rust")
        return pack / NAMES.rust_server;
    if (tool_id == "go")
        return pack / NAMES.go_server;
    if (tool_id == "cpp")
        return pack / NAMES.cpp_server;
    if (tool_id == "web") {
        if (language_id == "html")
            return pack / "html-server.js";
        if (language_id == "css" || language_id == "scss")
            return pack / "css-server.js";
        if (language_id == "json")
            return pack / "json-server.js";
    }
    return pack / "server.js";
}

bool web_servers_installed(fs::path const& root)
{
    // The scss language needs no turn of its own because it shares the css server's file.
    for (auto language : { "html", "css", "json" }) {
        if (!exists_as_file(pack_server_path(root, "web", language)))
            return false;
    }
    return true;
}

std::optional<fs::path> find_jdtls_launcher(fs::path const& java_pack)
{
    std::error_code error;
    // With the error code given, a missing "plugins" folder is reported here instead of thrown,
    // and counts as no launcher.
    fs::directory_iterator entries(java_pack / "plugins", error);
    if (error)
        return std::nullopt;
    static constexpr std::string_view PREFIX = "org.eclipse.equinox.launcher_";
    static constexpr std::string_view SUFFIX = ".jar";
    // Folder entries come in no fixed order, so with several matching launchers any of them may be
    // returned.
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        std::string name = it->path().filename().string();
        // The underscore matters: "org.eclipse.equinox.launcher.jar" is refused, while
        // "org.eclipse.equinox.launcher_.jar", with nothing between prefix and suffix, is the
        // shortest name accepted.
        if (is_valid_utf8(name) && name.size() >= PREFIX.size() + SUFFIX.size() && name.starts_with(PREFIX)
            && name.ends_with(SUFFIX))
            return it->path();
    }
    return std::nullopt;
}

fs::path java_config_dir(fs::path const& java_pack)
{
    return java_pack / NAMES.java_config;
}

std::optional<fs::path> find_pack_java(fs::path const& java_pack)
{
    for (auto candidate : NAMES.java) {
        if (exists_as_file(java_pack / candidate))
            return java_pack / candidate;
    }
    return std::nullopt;
}

// Gives the folder and not the program, because the result goes onto the child's PATH.
std::optional<fs::path> find_pack_go_bin(fs::path const& go_pack)
{
    for (auto folder : NAMES.go_bin) {
        if (exists_as_file(go_pack / folder / NAMES.go_program))
            return go_pack / folder;
    }
    return std::nullopt;
}

// Java is tried first by its launcher, then the general pack rule applies, then the command name.
// Each return path yields a launch, so the result holds a value for any entry of the table.
std::optional<LanguageServerLaunch> resolve_language_server_in(std::optional<fs::path> const& root, LanguageEntry language)
{
    std::string_view tool = language.tool_id;
    if (root) {
        if (tool == "java") {
            fs::path pack = lsp_pack_dir(*root, "java");
            if (auto launcher = find_jdtls_launcher(pack)) {
                // The workspace lies beside the "lsp" folder, not inside the pack.
                fs::path workspace = *root / "lsp-workspaces" / "java";
                (void)create_state_folders(workspace);
                auto java = find_pack_java(pack);
                LanguageServerLaunch launch;
                launch.program = java ? path_text(*java) : "java";
                // The order counts: what stands before "-jar" is for the Java runtime, and what
                // follows the jar's path is passed to the launcher.
                launch.args = { "-Declipse.application=org.eclipse.jdt.ls.core.id1", "-Dosgi.bundles.defaultStartLevel=4",
                    "-Declipse.product=org.eclipse.jdt.ls.core.product", "-Dlog.protocol=false", "-Dlog.level=ERROR",
                    "--add-modules=ALL-SYSTEM", "--add-opens", "java.base/java.util=ALL-UNNAMED", "--add-opens",
                    "java.base/java.lang=ALL-UNNAMED", "-jar", path_text(*launcher), "-configuration",
                    path_text(java_config_dir(pack)), "-data", path_text(workspace) };
                launch.language_id = "java";
                return launch;
            }
        }
        fs::path server = pack_server_path(*root, tool, language.language_id);
        if (exists_as_file(server)) {
            LanguageServerLaunch launch;
            launch.language_id = std::string(language.language_id);
            launch.program = path_text(server);
            if (tool == "cpp" || tool == "rust")
                return launch;
            if (tool == "go") {
                // Without a go program in the pack the list stays empty, and child_path_value then
                // leaves PATH inherited.
                if (auto bin = find_pack_go_bin(lsp_pack_dir(*root, "go")))
                    launch.extra_path_dirs.push_back(path_text(*bin));
                return launch;
            }
            if (tool == "lua") {
                launch.args = { "--stdio" };
                return launch;
            }
            // What is left are servers written as scripts, so node becomes the program and the
            // script its first argument. Without node this launch is dropped for the command name.
            fs::path node = node_exe_path(*root);
            if (exists_as_file(node)) {
                launch.program = path_text(node);
                launch.args = { path_text(server), "--stdio" };
                return launch;
            }
        }
    }
    return command_launch(language);
}

std::optional<LanguageServerLaunch> resolve_language_server(host::App& app, std::string_view path)
{
    auto extension = document_extension(path);
    if (!extension)
        return std::nullopt;
    auto language = language_for_extension(*extension);
    if (!language)
        return std::nullopt;
    std::optional<fs::path> root;
    if (auto made = lsp_data_root(app))
        root = made.release_value();
    return resolve_language_server_in(root, *language);
}

std::optional<std::string> child_path_value(std::vector<std::string> const& extra_dirs, std::optional<std::string> const& editor_path)
{
    if (extra_dirs.empty())
        return std::nullopt;
    std::string joined;
    for (auto const& folder : extra_dirs) {
        // One such folder gives up the whole value, not just that folder.
        if (folder.find(':') != std::string::npos)
            return std::nullopt;
        if (!joined.empty())
            joined += ':';
        joined += folder;
    }
    // The extra folders come first and so win the lookup: "/a" and "/b" with "/usr/bin" give
    // "/a:/b:/usr/bin".
    if (editor_path) {
        joined += ':';
        joined += *editor_path;
    }
    return joined;
}

}
