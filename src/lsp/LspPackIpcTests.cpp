// lsp_pack_status, install_lsp_pack and uninstall_lsp_pack through the real
// pavix-ipc, downloading from a loopback HTTPS server whose authority is
// made for the run, with archives the tests write byte by byte.
#include <files/FilesTestSupport.h>
#include "LspTestSupport.h"

#include <HttpsTestServer.h>
#include <ZipTestWriter.h>
#include <base/Sha256.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace pavix;
using namespace pavix::files::testing;
using namespace pavix::lsp::testing;
using pavix::testing::HttpsTestServer;
using pavix::testing::IpcClient;
using pavix::testing::TestCertificates;
using pavix::testing::zip_archive;
using pavix::testing::ZipTestEntry;

namespace {

// The wrapper names clangd by its absolute path, so it works although the client's PATH holds just
// the test's own bin folder. `"$@"` hands every argument on unchanged.
std::string const CLANGD_WRAPPER = "#!/bin/sh\nexec /usr/bin/clangd \"$@\"\n";
std::string const CPP_PATH = "/editor/pavix-lsp-cpp.zip";
std::string const NODE_PATH = "/editor/pavix-node-windows-x64.zip";
std::string const TS_PATH = "/editor/pavix-lsp-typescript.zip";

// One authority for the whole run, and a second one no setting names.
TestCertificates const& certificates()
{
    // Both statics are made once, on the first call. `folder` is declared first because `made` is
    // built inside it, and statics are destroyed in reverse order, so the folder outlives the
    // certificates that refer to it.
    static TempFolder folder;
    static TestCertificates made = pavix::testing::make_test_certificates(folder.path / "trusted");
    return made;
}

TestCertificates const& other_certificates()
{
    static TempFolder folder;
    // The different authority name makes this a separate chain: a client told to trust
    // certificates() has no issuer for what this one signs.
    static TestCertificates made = pavix::testing::make_test_certificates(folder.path / "other", "Another Authority");
    return made;
}

std::string upper(std::string text)
{
    // The inner cast matters because std::toupper is undefined for negative values, which a plain
    // char can hold.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A home with an empty PATH folder, a server, and the archives it serves.
struct PackHome {
    // Member order counts here: `bin` and `server` are initialised from `root.path`, so `root` has
    // to stay above them. Destruction runs the other way, and the server goes before the folder it
    // was given.
    TempFolder root;
    fs::path bin { root.path / "bin" };
    HttpsTestServer server;
    std::map<std::string, std::string> settings;

    // `served` decides just what the server presents. The client's PAVIX_HTTP_CA_FILE names the
    // first authority in either case, so passing other_certificates() gives a server the client
    // has no reason to accept.
    explicit PackHome(TestCertificates const& served = certificates())
        : server(root.path / "server", served)
    {
        fs::create_directories(bin);
        settings["PAVIX_SITE_HOST"] = server.host();
        settings["PAVIX_HTTP_CA_FILE"] = certificates().ca_file.string();
    }
    fs::path data_root() const { return root.path / "home/.local/share/com.pavix.desktop"; }
    fs::path pack(std::string const& tool) const { return data_root() / "lsp" / tool; }
    // Serves `archive` at `url_path` and sets the tool's digest to its own.
    void serve(std::string const& url_path, std::string const& setting, std::string const& archive)
    {
        // The two parts are joined as text before they become a path. `url_path` starts with a
        // slash, and `fs::path / "/editor/x.zip"` would drop the left side and point at the root
        // of the file system.
        fs::path file = root.path / ("archives" + url_path);
        write_bytes(file.string(), archive);
        route(url_path, HttpsTestServer::file_route(file));
        // The digest is set in upper case, while sha256_hex gives the lower case form, so installs
        // that use serve() also cover the comparison across cases.
        settings[setting] = upper(sha256_hex(archive));
    }
    void route(std::string const& url_path, Json route)
    {
        // The server takes its whole table at once, so the routes are collected here and sent
        // again on each change. A new path keeps the earlier ones, and a known path is replaced.
        m_routes[url_path] = std::move(route);
        Json routes = Json::object();
        for (auto const& [path, value] : m_routes)
            routes.set(path, value);
        server.set_routes(routes);
    }
    std::map<std::string, std::string> environment() const
    {
        // This works on a copy, and PATH is set last so that no entry in `settings` can override
        // the bin folder. A client gets the settings as they are at this call; a later change to
        // `settings` needs a new client.
        auto extra = settings;
        extra["PATH"] = bin.string();
        return isolated_environment(root, extra);
    }
    void script(std::string const& name, std::string const& body) const
    {
        write_bytes((bin / name).string(), "#!/bin/sh\n" + body + "\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    }

private:
    std::map<std::string, Json> m_routes;
};

// Builds the exact reply text, so key order and the lack of spaces are part of what the tests
// check. For example ("go", true, false, false) gives
// {"toolId":"go","lspInstalled":true,"nodeRequired":false,"nodeInstalled":false}. The tool name is
// inserted without escaping.
std::string status_text(std::string const& tool, bool installed, bool node_required, bool node_installed)
{
    auto flag = [](bool value) { return value ? "true" : "false"; };
    return std::string(R"({"toolId":")") + tool + R"(","lspInstalled":)" + flag(installed) + R"(,"nodeRequired":)"
        + flag(node_required) + R"(,"nodeInstalled":)" + flag(node_installed) + "}";
}

// Every entry below `folder` as "path" or "path/" (folders) or "path@"
// (links), relative and sorted; missing folder: none.
std::set<std::string> tree_of(fs::path const& folder)
{
    std::set<std::string> entries;
    // With the error_code overload a missing folder sets `error` instead of throwing, so the loop
    // body is not entered and the set stays empty. A missing folder and an empty one therefore
    // look the same to the tests.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            entries.insert(name + "@");
        else
            entries.insert(it->is_directory() ? name + "/" : name);
    }
    return entries;
}

mode_t mode_of(fs::path const& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // The mask keeps the setuid, setgid and sticky bits beside the nine permission bits, so a file
    // left at 04755 does not compare equal to 0755. lstat reads the entry itself and does not
    // follow a link.
    return info.st_mode & 07777;
}

// A language server in a few lines of JavaScript (the tests' shared one): it
// answers initialize and publishes one diagnostic for the opened document.
std::string tiny_server_js()
{
    // A file that can't be opened gives an empty string here and no error, so a wrong path shows
    // up later, as a server that doesn't answer.
    std::ifstream in(PAVIX_TEST_TINY_LSP_SERVER, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The machine's node, found on the tests' own PATH.
std::string machine_node()
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    size_t start = 0;
    // Walks the colon-separated list. For "/a:/b" the first pass tests "/a" and moves `start` to
    // 3, the second finds no further colon, tests "/b" and leaves the loop. Empty parts are
    // skipped, and the fallback after the loop is returned without a check that it exists.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((folder + "/node").c_str(), X_OK) == 0)
            return folder + "/node";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "/usr/bin/node";
}

std::string cpp_pack()
{
    // The mode carries the file type as well as the permissions: 0100000 marks a regular file and
    // 0755 is what the unpacked clangd should end up with.
    return zip_archive({ { "bin/clangd", CLANGD_WRAPPER, 0100755 } });
}

}

TEST(LspPackIpc, FreshStatusOfEveryTool)
{
    PackHome home;
    IpcClient client(home.environment());
    // Tools in this set must report nodeRequired as true even with nothing installed; the other
    // five must report false.
    std::set<std::string> node_based { "web", "php", "yaml", "python", "typescript" };
    for (std::string tool : { "go", "web", "php", "cpp", "lua", "rust", "yaml", "java", "python", "typescript" })
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args(tool))), status_text(tool, false, node_based.count(tool) > 0, false));
    // Tool names are matched exactly: a capital letter, an empty name and the name of the runtime
    // are refused by all three commands with one text.
    for (std::string tool : { "Go", "", "node" }) {
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args(tool))), "error: Unknown language support.") << tool;
        EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args(tool))), "error: Unknown language support.") << tool;
        EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args(tool))), "error: Unknown language support.") << tool;
    }
    // Neither a status query nor a refused name may reach the network, so the server's list has to
    // be empty after all these calls.
    EXPECT_EQ(home.server.requests(), std::vector<std::string> {});
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, HandMadePackFolders)
{
    PackHome home;
    // These two scripts do not make a complete web pack, and the status below must stay false. The
    // typescript pack needs just its server.js and counts as installed even while the Node runtime
    // is missing.
    write_bytes((home.pack("web") / "html-server.js").string(), "");
    write_bytes((home.pack("web") / "css-server.js").string(), "");
    write_bytes((home.pack("typescript") / "server.js").string(), "");
    write_bytes((home.pack("go") / "gopls").string(), "");
    fs::path java = home.pack("java");
    write_bytes((java / "plugins/org.eclipse.equinox.launcher_1.6.jar").string(), "");
    fs::create_directories(java / "config_linux");
    write_bytes((java / "jre/bin/java").string(), "#!/bin/sh\necho 'openjdk version \"17.0.1\"' >&2\n");
    fs::permissions(java / "jre/bin/java", fs::perms::owner_all);
    {
        IpcClient client(home.environment());
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("web"))), status_text("web", false, true, false));
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("typescript"))), status_text("typescript", true, true, false));
        // gopls alone: only with "go" on PATH.
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("go"))), status_text("go", false, false, false));
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("java"))), status_text("java", false, false, false));
        EXPECT_EQ(client.finish(), 0);
    }
    // A `go` that does nothing is enough: with it on PATH the same empty gopls file now counts as
    // an installed pack.
    home.script("go", "exit 0");
    // The script is rewritten with version 21.0.2 but not given its permissions again, so the
    // rewrite has to keep the owner_all set above.
    write_bytes((java / "jre/bin/java").string(), "#!/bin/sh\necho 'openjdk version \"21.0.2\" 2024-01-16' >&2\n");
    {
        IpcClient client(home.environment());
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("go"))), status_text("go", true, false, false));
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("java"))), status_text("java", true, false, false));
        EXPECT_EQ(client.finish(), 0);
    }
    // The configuration folder must be a folder.
    fs::remove(java / "config_linux");
    // A file now has the folder's name, while the launcher and the version 21 runtime are
    // unchanged, so the status can turn false for this reason alone.
    write_bytes((java / "config_linux").string(), "");
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("java"))), status_text("java", false, false, false));
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, AVerifiedPackInstallsOnceAndServesDiagnostics)
{
    PackHome home;
    home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", cpp_pack());
    IpcClient client(home.environment());
    // A successful install answers with the same status object as lsp_pack_status, so one helper
    // serves for both.
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), status_text("cpp", true, false, false));
    EXPECT_EQ(mode_of(home.pack("cpp") / "bin/clangd"), 0755u);
    EXPECT_EQ(read_bytes((home.pack("cpp") / "bin/clangd").string()), CLANGD_WRAPPER);
    // Installed: a second install asks for nothing.
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), status_text("cpp", true, false, false));
    // The whole list is compared, so a second request by the repeated install would fail here.
    EXPECT_EQ(home.server.requests(), std::vector<std::string> { CPP_PATH });
    // No clangd on PATH: the pack's serves the check.
    std::string document = home.root / "docs/a.c";
    // The file on disk is correct C, and the error exists only in the text passed with the call,
    // so a diagnostic proves that the passed text was checked. `undefined_x` starts after 24
    // characters and is 11 long, hence 24 to 35 in the reply.
    write_bytes(document, "int main(void) { return 0; }\n");
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(document, "int main(void) { return undefined_x; }\n"))),
        R"([{"startLine":0,"startCharacter":24,"endLine":0,"endCharacter":35,"severity":1,"code":"undeclared_var_use","message":"Use of undeclared identifier 'undefined_x'","source":"clang"}])");
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, DownloadFailuresUnpackNothing)
{
    PackHome home;
    std::string archive = cpp_pack();
    home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", archive);
    // One failure per row: `settings` override the environment, `route` replaces the server's
    // answer, and `requested` tells whether the server should see a request at all.
    struct Case {
        char const* label;
        std::map<std::string, std::string> settings;
        std::optional<Json> route;
        std::string error;
        bool requested;
    };
    // Has the full 64 digits, so it fails on its value. The short digest in the table drops one
    // digit from the right one; it is still downloaded and then refused as a mismatch, whereas a
    // blank digest or host stops the install before any request.
    std::string wrong = std::string(63, '0') + "1";
    std::vector<Case> cases {
        { "wrong digest", { { "PAVIX_LSP_SHA256_CPP", wrong } }, std::nullopt, "Downloaded file checksum did not match.", true },
        { "short digest", { { "PAVIX_LSP_SHA256_CPP", sha256_hex(archive).substr(1) } }, std::nullopt, "Downloaded file checksum did not match.", true },
        { "blank digest", { { "PAVIX_LSP_SHA256_CPP", " \t" } }, std::nullopt, "LSP pack download URL is not configured yet.", false },
        { "no digest", { { "PAVIX_LSP_SHA256_CPP", "" } }, std::nullopt, "LSP pack download URL is not configured yet.", false },
        { "blank host", { { "PAVIX_SITE_HOST", " " } }, std::nullopt, "LSP pack download URL is not configured yet.", false },
        { "404", {}, HttpsTestServer::text_route("gone", 404), "Download failed: 404 Not Found", true },
        { "500", {}, HttpsTestServer::text_route("oops", 500), "Download failed: 500 Internal Server Error", true },
        { "599", {}, HttpsTestServer::text_route("odd", 599), "Download failed: 599 <unknown status code>", true },
    };
    for (auto const& row : cases) {
        // The overrides go into a copy, so a wrong digest from one row doesn't reach the next.
        auto environment = home.environment();
        for (auto const& [key, value] : row.settings)
            environment[key] = value;
        if (row.route)
            home.route(CPP_PATH, *row.route);
        // The server's list keeps growing over the rows, so each row compares with the count taken
        // just before its own install.
        size_t before = home.server.requests().size();
        IpcClient client(environment);
        EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), "error: " + row.error) << row.label;
        EXPECT_EQ(home.server.requests().size(), before + (row.requested ? 1 : 0)) << row.label;
        EXPECT_EQ(tree_of(home.pack("cpp")), std::set<std::string> {}) << row.label;
        EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("cpp"))), status_text("cpp", false, false, false)) << row.label;
        EXPECT_EQ(client.finish(), 0);
        // Puts the archive back after a row that replaced the route; otherwise the next row, or
        // the final install, would still get that row's error page.
        if (row.route)
            home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", archive);
    }
    // A digest in lower case matches as well as the upper case one.
    home.settings["PAVIX_LSP_SHA256_CPP"] = sha256_hex(archive);
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), status_text("cpp", true, false, false));
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, AServerCertifiedByAnotherAuthorityIsRefused)
{
    PackHome home(other_certificates());
    // Archive, digest, host and route are all correct, which leaves the issuer of the certificate
    // as the one cause of the refusal.
    home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", cpp_pack());
    IpcClient client(home.environment());
    auto reply = client.call("install_lsp_pack", tool_args("cpp"));
    // Stops the test here if the call succeeded, since the next line reads an error that such a
    // reply would not have.
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), "SSL certificate problem: unable to get local issuer certificate");
    EXPECT_EQ(tree_of(home.pack("cpp")), std::set<std::string> {});
    // Without the test authority, the system's store does not know it either.
    auto environment = home.environment();
    environment.erase("PAVIX_HTTP_CA_FILE");
    IpcClient plain(environment);
    EXPECT_EQ(reply_text(plain.call("install_lsp_pack", tool_args("cpp"))), "error: SSL certificate problem: unable to get local issuer certificate");
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(plain.finish(), 0);
}

TEST(LspPackIpc, SizeCapRedirectsAndSeparateDeadlines)
{
    PackHome home;
    std::string archive = cpp_pack();
    home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", archive);
    home.settings["PAVIX_LSP_PACK_DOWNLOAD_LIMIT_BYTES"] = "100000";
    home.settings["PAVIX_HTTP_RESPONSE_TIMEOUT_MS"] = "1500";
    home.settings["PAVIX_HTTP_BODY_TIMEOUT_MS"] = "1500";
    fs::path file = home.root.path / ("archives" + CPP_PATH);
    // Starts from the normal file route and overlays just the given fields, so status, body and
    // digest stay right except for what a row changes.
    auto route = [&](std::map<std::string, Json> fields) {
        Json made = HttpsTestServer::file_route(file);
        for (auto& [key, value] : fields)
            made.set(key, value);
        return made;
    };
    auto redirect_to = [](std::string const& target) {
        Json headers = Json::object();
        headers.set("Location", target);
        return headers;
    };
    // Serves the same file as CPP_PATH, so the digest still matches after the redirect. The rows
    // replace the route for CPP_PATH alone, and this one stays in the table.
    home.route("/moved.zip", HttpsTestServer::file_route(file));
    struct Case {
        char const* label;
        Json route;
        std::string reply;
    };
    // 100001 is one above the limit. The streamed row leaves out the content length, so the limit
    // has to act on the body as it arrives. The loop row redirects to its own path until the tenth
    // redirect is used up. In the last row the delays add up to 2000 ms, above the 1500 of either
    // deadline, and the install must still succeed.
    std::vector<Case> cases {
        { "announced too large", route({ { "repeat", 100001 } }), "error: The download is larger than the limit of 100000 bytes." },
        { "streamed too large", route({ { "repeat", 5000000 }, { "contentLength", false } }), "error: The download is larger than the limit of 100000 bytes." },
        { "late headers", route({ { "headerDelayMs", 4000 } }), "error: Request timed out: no response within 1500 milliseconds." },
        { "late body", route({ { "bodyDelayMs", 4000 } }), "error: Request timed out: the response body took longer than 1500 milliseconds." },
        { "redirect loop", route({ { "status", 302 }, { "headers", redirect_to(CPP_PATH) } }), "error: Maximum (10) redirects followed" },
        { "redirected", route({ { "status", 302 }, { "headers", redirect_to("/moved.zip") } }), status_text("cpp", true, false, false) },
        // Each in time, together longer than either deadline.
        { "both in time", route({ { "headerDelayMs", 1000 }, { "bodyDelayMs", 1000 } }), status_text("cpp", true, false, false) },
    };
    for (auto const& row : cases) {
        home.route(CPP_PATH, row.route);
        IpcClient client(home.environment());
        EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), row.reply) << row.label;
        EXPECT_EQ(client.finish(), 0);
        // A failed row must leave the pack folder empty or missing. A successful one is removed,
        // because an installed pack would answer the next row's install without a download.
        if (row.reply.starts_with("error"))
            EXPECT_EQ(tree_of(home.pack("cpp")), std::set<std::string> {}) << row.label;
        else
            fs::remove_all(home.pack("cpp"));
    }
}

TEST(LspPackIpc, HostileEntriesAreSkippedAndNothingLandsOutside)
{
    PackHome home;
    // An earlier pack's files: one replaced, one kept, one made setuid.
    write_bytes((home.pack("cpp") / "keep.txt").string(), "old");
    write_bytes((home.pack("cpp") / "b.txt").string(), "old b");
    ::chmod((home.pack("cpp") / "b.txt").c_str(), 04755);
    // The first five names are to be skipped without failing the install. "a/../b.txt" comes down
    // to b.txt, and the backslash in "bin\clangd" acts as a separator. The NUL name is given with
    // its length of 8, since a plain C string would end at "nul". Mode 0120777 marks a symbolic
    // link, which is to arrive as an ordinary file holding the target's text.
    std::string archive = zip_archive({
        { "../evil.txt", "x" },
        { "/abs.txt", "x" },
        { "C:\\x.txt", "x" },
        { "\\\\server\\share\\x.txt", "x" },
        { std::string("nul\0.txt", 8), "x" },
        { "a/../b.txt", "new b" },
        { "bin\\clangd", CLANGD_WRAPPER, 0104755 },
        { "late/file.txt", "before its folder" },
        { "late/", "" , 040755 },
        { "link", "/etc/passwd", 0120777 },
        { "plain.txt", "no unix mode", 0 },
        { "deflated.txt", std::string(10000, 'z') + "end", 0100644, false, true },
    });
    home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", archive);
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), status_text("cpp", true, false, false));
    // The set is exact: no folder "a" appears for "a/../b.txt", and "late/" coming after its own
    // file neither fails nor removes that file.
    EXPECT_EQ(tree_of(home.pack("cpp")),
        (std::set<std::string> { "keep.txt", "b.txt", "bin/", "bin/clangd", "late/", "late/file.txt", "link", "plain.txt", "deflated.txt" }));
    EXPECT_EQ(read_bytes((home.pack("cpp") / "b.txt").string()), "new b");
    EXPECT_EQ(read_bytes((home.pack("cpp") / "keep.txt").string()), "old");
    // If a real link had been made, this would read the system's password file instead of the
    // link's text.
    EXPECT_EQ(read_bytes((home.pack("cpp") / "link").string()), "/etc/passwd");
    EXPECT_EQ(read_bytes((home.pack("cpp") / "deflated.txt").string()), std::string(10000, 'z') + "end");
    // The deflated entry alone unpacks to 10003 bytes, so an archive below 2000 shows that it
    // really was stored compressed.
    EXPECT_LT(archive.size(), 2000u);
    // The earlier b.txt had 04755; neither its setuid bit nor its execute bits may pass to the
    // replacement. The clangd entry loses its own setuid bit in the same way, and an entry without
    // a Unix mode gets 0644.
    EXPECT_EQ(mode_of(home.pack("cpp") / "b.txt"), 0644u);
    EXPECT_EQ(mode_of(home.pack("cpp") / "bin/clangd"), 0755u);
    EXPECT_EQ(mode_of(home.pack("cpp") / "plain.txt"), 0644u);
    // Nothing beside the pack, nor at the root of the file system.
    EXPECT_EQ(tree_of(home.data_root() / "lsp"), (std::set<std::string> { "cpp/", "cpp/keep.txt", "cpp/b.txt", "cpp/bin/", "cpp/bin/clangd",
                                                    "cpp/late/", "cpp/late/file.txt", "cpp/link", "cpp/plain.txt", "cpp/deflated.txt" }));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, UnpackingFailuresGiveTheirTexts)
{
    PackHome home;
    // Both link rows point in here. It is created empty and must still be empty after the last
    // row.
    fs::path outside = home.root.path / "outside";
    fs::create_directories(outside);
    struct Case {
        char const* label;
        std::string archive;
        std::string error;
        std::map<std::string, std::string> settings {};
        // A link left in the pack folder, never followed: its name and target.
        std::optional<std::pair<std::string, fs::path>> link {};
    };
    // The unpack limit counts the sum: two entries of 600 bytes are each below 1000 but make 1200
    // together. The link rows expect Linux's ENOTDIR (20) for a folder reached through a link and
    // ELOOP (40) for a file that is one.
    std::vector<Case> cases {
        { "bad CRC", zip_archive({ { "bin/clangd", CLANGD_WRAPPER, 0100755, true } }), "CRC error" },
        { "no archive", "this is not a zip archive at all", "Not a zip archive" },
        { "too many entries", zip_archive({ { "a", "1" }, { "b", "2" }, { "c", "3" } }), "The archive holds more than 2 entries.",
            { { "PAVIX_LSP_PACK_ENTRY_LIMIT", "2" } } },
        { "too large unpacked", zip_archive({ { "a", std::string(600, 'a') }, { "b", std::string(600, 'b') } }),
            "The archive unpacks to more than 1000 bytes.", { { "PAVIX_LSP_PACK_UNPACK_LIMIT_BYTES", "1000" } } },
        { "through a folder link", zip_archive({ { "lib/x.txt", "x" } }), "Not a directory (os error 20)", {}, { { "lib", outside } } },
        { "onto a file link", zip_archive({ { "x.txt", "x" } }), "Too many levels of symbolic links (os error 40)", {},
            { { "x.txt", outside / "x.txt" } } },
    };
    for (auto const& row : cases) {
        // Clears what the row before left, including its link; remove_all deletes a link and not
        // its target. The pack folder is then made again for rows that need a link in it before
        // the install.
        fs::remove_all(home.pack("cpp"));
        if (row.link) {
            fs::create_directories(home.pack("cpp"));
            fs::create_symlink(row.link->second, home.pack("cpp") / row.link->first);
        }
        home.serve(CPP_PATH, "PAVIX_LSP_SHA256_CPP", row.archive);
        auto environment = home.environment();
        for (auto const& [key, value] : row.settings)
            environment[key] = value;
        IpcClient client(environment);
        EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("cpp"))), "error: " + row.error) << row.label;
        EXPECT_EQ(client.finish(), 0);
    }
    // The target of the file link doesn't exist, so a write that followed the link would have
    // created x.txt here.
    EXPECT_EQ(tree_of(outside), std::set<std::string> {});
}

TEST(LspPackIpc, NodeBasedPacksFetchTheRuntimeFirst)
{
    PackHome home;
    home.route(NODE_PATH, HttpsTestServer::text_route("missing", 404));
    // This digest belongs to no archive. The 404 ends the runtime's download before there is
    // anything to compare it with.
    home.settings["PAVIX_LSP_SHA256_NODE"] = std::string(64, 'A');
    home.serve(TS_PATH, "PAVIX_LSP_SHA256_TYPESCRIPT", zip_archive({ { "server.js", "// server\n" } }));
    {
        IpcClient client(home.environment());
        EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("typescript"))), "error: Download failed: 404 Not Found");
        // The runtime is asked for first, and its failure ends the install: the typescript archive
        // is being served but is not requested.
        EXPECT_EQ(home.server.requests(), std::vector<std::string> { NODE_PATH });
        EXPECT_EQ(client.finish(), 0);
    }
    home.serve(TS_PATH, "PAVIX_LSP_SHA256_TYPESCRIPT", zip_archive({ { "server.js", tiny_server_js() } }));
    // The runtime is a wrapper around the machine's node, named by its full path because the
    // client's PATH has no node on it.
    home.serve(NODE_PATH, "PAVIX_LSP_SHA256_NODE", zip_archive({ { "node", "#!/bin/sh\nexec " + machine_node() + " \"$@\"\n", 0100755 } }));
    home.serve("/editor/pavix-lsp-python.zip", "PAVIX_LSP_SHA256_PYTHON", zip_archive({ { "server.js", "// python\n" } }));
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("typescript"))), status_text("typescript", true, true, true));
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("python"))), status_text("python", true, true, true));
    // The first entry is the failed attempt by the earlier client. After that the runtime is
    // fetched once, for typescript, and the python install finds it in place and asks just for its
    // own archive.
    EXPECT_EQ(home.server.requests(), (std::vector<std::string> { NODE_PATH, NODE_PATH, TS_PATH, "/editor/pavix-lsp-python.zip" }));
    EXPECT_EQ(mode_of(home.data_root() / "runtime/node/node"), 0755u);
    // The pack's server runs on the runtime: no server and no node on PATH.
    std::string document = home.root / "docs/x.tsx";
    write_bytes(document, "");
    // The message carries the language the server was told, which shows that a .tsx document is
    // announced as typescriptreact.
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(document, "let x = 1;\n"))),
        R"([{"startLine":0,"startCharacter":1,"endLine":0,"endCharacter":3,"severity":1,"code":null,"message":"tiny typescriptreact","source":"tiny"}])");

    // Removal keeps the runtime while another Node-based pack is left.
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("python"))), status_text("python", false, true, true));
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("go"))), status_text("go", false, false, true));
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("typescript"))), status_text("typescript", false, true, false));
    EXPECT_FALSE(fs::exists(home.data_root() / "runtime/node"));
    EXPECT_TRUE(fs::exists(home.data_root() / "runtime"));
    // A missing folder is no error.
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("typescript"))), status_text("typescript", false, true, false));
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, UninstallRemovesALinkAsALink)
{
    PackHome home;
    fs::path elsewhere = home.root.path / "elsewhere";
    write_bytes((elsewhere / "bin/clangd").string(), CLANGD_WRAPPER);
    fs::create_directories(home.data_root() / "lsp");
    // The pack folder itself is the link here. Status looks through it and finds clangd, while
    // uninstall has to delete the link and leave the target's files as they are.
    fs::create_directory_symlink(elsewhere, home.pack("cpp"));
    // This link's target doesn't exist. A check that follows links would report nothing there and
    // leave the link behind, which the empty tree below rules out.
    fs::create_directory_symlink(home.root.path / "nowhere", home.pack("lua"));
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("lsp_pack_status", tool_args("cpp"))), status_text("cpp", true, false, false));
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("cpp"))), status_text("cpp", false, false, false));
    EXPECT_EQ(reply_text(client.call("uninstall_lsp_pack", tool_args("lua"))), status_text("lua", false, false, false));
    EXPECT_EQ(tree_of(home.data_root() / "lsp"), std::set<std::string> {});
    EXPECT_EQ(tree_of(elsewhere), (std::set<std::string> { "bin/", "bin/clangd" }));
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspPackIpc, AJavaPackWithoutARuntimeIsFetchedOnEveryInstall)
{
    PackHome home;
    std::string const java_path = "/editor/pavix-lsp-java.zip";
    // The archive has the launcher and the configuration folder but no jre/bin/java, so just the
    // runtime is lacking.
    home.serve(java_path, "PAVIX_LSP_SHA256_JAVA",
        zip_archive({ { "plugins/org.eclipse.equinox.launcher_1.6.jar", "jar" }, { "config_linux/", "", 040755 } }));
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("java"))), status_text("java", false, false, false));
    // The install succeeds without an error but the pack still doesn't count as installed, so the
    // same call downloads and unpacks it again over the first copy. The request list below
    // therefore holds the path twice, while the tree looks like that of a single install.
    EXPECT_EQ(reply_text(client.call("install_lsp_pack", tool_args("java"))), status_text("java", false, false, false));
    EXPECT_EQ(home.server.requests(), (std::vector<std::string> { java_path, java_path }));
    EXPECT_EQ(tree_of(home.pack("java")), (std::set<std::string> { "plugins/", "plugins/org.eclipse.equinox.launcher_1.6.jar", "config_linux/" }));
    EXPECT_EQ(client.finish(), 0);
}
