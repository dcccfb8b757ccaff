/*
 * Installs, probes and removes the downloadable language-server packs and the Node.js runtime that
 * some of them share. A tool id is looked up in the pack table and combined with the settings into
 * an address and a digest; the archive is then fetched, checked by SHA-256 and unpacked below the
 * data root. Nothing here records what is installed: status is worked out from the file system on
 * each call, so a successful install or uninstall ends by probing again.
 */
#include "LspPacks.h"

#include "LspFraming.h"
#include "LspLanguages.h"
#include "LspToolStatus.h"

#include <base/Sha256.h>
#include <base/Utf8.h>
#include <files/EntryCommands.h>
#include <files/PathTests.h>
#include <files/Unicode.h>
#include <host/App.h>
#include <host/Settings.h>
#include <net/HttpClient.h>
#include <net/HttpStatus.h>
#include <net/ZipExtract.h>

#include <array>
#include <base/ErrorText.h>
#include <cerrno>
#include <unistd.h>

namespace pavix::lsp {

namespace {

namespace fs = std::filesystem;

// The id is also spliced into the archive name and into the settings key of the digest, so
// changing one changes all three.
struct PackRow {
    std::string_view tool_id;
    bool needs_node;
};

// Rows with `needs_node` true must also stand in NODE_TOOLS: uninstalling asks only that list
// whether the runtime is still in use, so a tool missing there could lose its Node.js when another
// pack goes.
constexpr std::array<PackRow, 10> PACKS { {
    { "go", false }, { "web", true }, { "php", true }, { "cpp", false }, { "lua", false },
    { "rust", false }, { "yaml", true }, { "java", false }, { "python", true }, { "typescript", true },
} };

// The Node-based tools, in the order removal asks whether one is left.
constexpr std::array<std::string_view, 5> NODE_TOOLS { "typescript", "web", "php", "python", "yaml" };

constexpr char const* NOT_CONFIGURED_TEXT = "LSP pack download URL is not configured yet.";
constexpr char const* UNKNOWN_TOOL_TEXT = "Unknown language support.";

// True for empty text too. The decoder reports each character's byte count in `length`, so the
// scan steps over whole multi-byte characters.
bool is_blank(std::string_view text)
{
    size_t offset = 0;
    size_t length = 0;
    while (offset < text.size()) {
        if (!files::is_white_space(decode_code_point(text, offset, length)))
            return false;
        offset += length;
    }
    return true;
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes a folder with its content; a link (dangling or not) as a link.
Result<void> remove_entry(fs::path const& path)
{
    // symlink_status looks at the entry itself, so a dangling link is reported as a symlink and
    // not as missing. A path that does not exist counts as already removed.
    std::error_code error;
    auto type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found)
        return {};
    if (type == fs::file_type::symlink) {
        if (::unlink(path.c_str()) != 0)
            return Error { io_error_text_from_errno(errno) };
        return {};
    }
    return files::delete_path(path.string());
}

// An empty result means that no host is set; download_with_sha256 turns it into an error before
// any request is made. `path` must bring its own leading slash.
std::string download_url(host::Settings const& settings, std::string_view path)
{
    std::string host = settings.get_or("site.host", "");
    if (is_blank(host))
        return {};
    return "https://" + host + std::string(path);
}

// A missing, unparsable or zero setting gives the fallback, so a limit cannot be set to 0.
uint64_t limit_setting(host::Settings const& settings, std::string const& key, uint64_t fallback)
{
    auto text = settings.get(key);
    if (!text)
        return fallback;
    auto value = parse_unsigned_decimal(*text, UINT64_MAX);
    return value && *value > 0 ? *value : fallback;
}

bool exists_as_file(fs::path const& path)
{
    return files::path_is_file(path.string());
}

bool pack_installed(fs::path const& root, std::string_view tool_id)
{
    fs::path pack = lsp_pack_dir(root, tool_id);
    // The server file alone is not enough here: a go command must also be found, in the pack or
    // else on PATH.
    if (tool_id == "go") {
        if (!exists_as_file(pack_server_path(root, "go", "go")))
            return false;
        return find_pack_go_bin(pack) || command_on_path("go");
    }
    if (tool_id == "web")
        return web_servers_installed(root);
    if (tool_id == "java") {
        if (!find_jdtls_launcher(pack) || !files::path_is_folder(java_config_dir(pack).string()))
            return false;
        // A runtime inside the pack takes precedence; without one, the bare name "java" is tested
        // instead.
        auto java = find_pack_java(pack);
        return java_runtime_supported(java ? java->string() : "java");
    }
    return exists_as_file(pack_server_path(root, tool_id, tool_id));
}

// Each default of ZipLimits serves as its own fallback, so one limit can be overridden while the
// other keeps its value.
net::ZipLimits zip_limits(host::Settings const& settings)
{
    net::ZipLimits limits;
    limits.max_total_bytes = limit_setting(settings, "lsp.pack-unpack-limit-bytes", limits.max_total_bytes);
    limits.max_entries = limit_setting(settings, "lsp.pack-entry-limit", limits.max_entries);
    return limits;
}

Result<void> download_and_extract(host::App& app, LspPackInfo const& download, fs::path const& destination)
{
    // TRY returns here when the download or its digest check fails, so nothing is unpacked from an
    // archive that did not match.
    auto archive = TRY(download_with_sha256(app, download.download_url, download.sha256));
    return net::extract_zip_archive(std::move(archive), destination.string(), zip_limits(app.settings()));
}

}

// A known tool yields a row even while the host or digest is unset; those fields are then empty.
// Status queries therefore work without any download configuration.
std::optional<LspPackInfo> lsp_pack_info(host::Settings const& settings, std::string_view tool_id)
{
    for (auto const& row : PACKS) {
        if (row.tool_id != tool_id)
            continue;
        LspPackInfo info;
        info.tool_id = std::string(row.tool_id);
        info.download_url = download_url(settings, "/editor/pavix-lsp-" + std::string(row.tool_id) + ".zip");
        info.sha256 = settings.get_or("lsp.sha256." + std::string(row.tool_id), "");
        info.needs_node = row.needs_node;
        return info;
    }
    return std::nullopt;
}

LspPackInfo node_runtime_download(host::Settings const& settings)
{
    LspPackInfo info;
    info.tool_id = "node";
    info.download_url = download_url(settings, "/editor/pavix-node-windows-x64.zip");
    info.sha256 = settings.get_or("lsp.sha256.node", "");
    return info;
}

Result<LspPackStatus> lsp_pack_status(host::App& app, std::string const& tool_id)
{
    // The id is checked against the table before a path is built from it, so an unknown id never
    // reaches the file system.
    auto info = lsp_pack_info(app.settings(), tool_id);
    if (!info)
        return Error { UNKNOWN_TOOL_TEXT };
    auto root = TRY(lsp_data_root(app));
    LspPackStatus status;
    status.tool_id = info->tool_id;
    status.node_installed = exists_as_file(node_exe_path(root));
    status.lsp_installed = pack_installed(root, info->tool_id);
    status.node_required = info->needs_node;
    return status;
}

Json lsp_pack_status_to_json(LspPackStatus const& status)
{
    Json record = Json::object();
    record.set("toolId", status.tool_id);
    record.set("lspInstalled", status.lsp_installed);
    record.set("nodeRequired", status.node_required);
    record.set("nodeInstalled", status.node_installed);
    return record;
}

// Nothing is trimmed: a 64-digit digest with a trailing space has 65 characters and fails on
// length.
bool digests_match(std::string_view actual, std::string_view expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (ascii_lower(actual[i]) != ascii_lower(expected[i]))
            return false;
    }
    return true;
}

Result<std::string> download_with_sha256(host::App& app, std::string const& url, std::string const& expected_sha256)
{
    // Both are required up front, so a pack without a configured digest is not even requested.
    if (is_blank(url) || is_blank(expected_sha256))
        return Error { NOT_CONFIGURED_TEXT };
    auto options = net::http_options_from_settings(app.settings());
    // Without a pack-specific limit, the general HTTP body limit stays in force.
    options.max_body_bytes = limit_setting(app.settings(), "lsp.pack-download-limit-bytes", options.max_body_bytes);
    auto response = TRY(net::http_get(url, options));
    if (response.status < 200 || response.status > 299)
        return Error { "Download failed: " + net::http_status_text(response.status) };
    if (!digests_match(sha256_hex(response.body), expected_sha256))
        return Error { "Downloaded file checksum did not match." };
    return std::move(response.body);
}

Result<void> install_node_runtime(host::App& app)
{
    auto root = TRY(lsp_data_root(app));
    fs::path node = node_exe_path(root);
    if (exists_as_file(node))
        return {};
    // The archive is unpacked into the folder meant to hold the executable, so the executable must
    // sit at the archive's top level for later probes to find it.
    return download_and_extract(app, node_runtime_download(app.settings()), node.parent_path());
}

Result<LspPackStatus> install_lsp_pack(host::App& app, std::string const& tool_id)
{
    auto info = lsp_pack_info(app.settings(), tool_id);
    if (!info)
        return Error { UNKNOWN_TOOL_TEXT };
    auto root = TRY(lsp_data_root(app));
    auto status = TRY(lsp_pack_status(app, tool_id));
    if (status.lsp_installed)
        return status;
    // The runtime comes first: if it fails, the pack is not fetched and still counts as missing,
    // so a retry attempts both. If only the pack fails, the retry finds Node.js in place and skips
    // it.
    if (info->needs_node && !exists_as_file(node_exe_path(root)))
        TRY(install_node_runtime(app));
    TRY(download_and_extract(app, *info, lsp_pack_dir(root, tool_id)));
    return lsp_pack_status(app, tool_id);
}

Result<LspPackStatus> uninstall_lsp_pack(host::App& app, std::string const& tool_id)
{
    auto info = lsp_pack_info(app.settings(), tool_id);
    if (!info)
        return Error { UNKNOWN_TOOL_TEXT };
    auto root = TRY(lsp_data_root(app));
    fs::path pack = lsp_pack_dir(root, tool_id);
    TRY(remove_entry(pack));
    // Asked after the pack is gone, so the removed tool no longer counts as a user of the runtime.
    // With web and yaml installed, removing web keeps Node.js because yaml still needs it;
    // removing yaml next deletes the runtime's folder.
    if (info->needs_node) {
        bool still_needed = false;
        for (auto other : NODE_TOOLS) {
            auto other_status = lsp_pack_status(app, std::string(other));
            if (other_status && other_status.value().lsp_installed) {
                still_needed = true;
                break;
            }
        }
        if (!still_needed)
            TRY(remove_entry(node_exe_path(root).parent_path()));
    }
    return lsp_pack_status(app, tool_id);
}

}
