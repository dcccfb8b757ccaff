// lsp_diagnostics and lsp_tool_status through the real pavix-ipc, each case
// with a home of its own and a PATH folder of links to just what it needs:
// the real clangd, and a stand-in server for the protocol's edge cases.
#include <files/FilesTestSupport.h>
#include "LspTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace pavix;
using namespace pavix::files::testing;
using namespace pavix::lsp::testing;
using pavix::testing::IpcClient;
using Clock = std::chrono::steady_clock;

namespace {

// The result becomes the target of symbolic links, so the variable should hold an absolute path. A
// relative target would be looked up from the link's own folder.
std::string fake_server()
{
    char const* path = std::getenv("PAVIX_FAKE_LSP");
    return path ? path : "pavix-fake-lsp";
}

// A temporary home whose PATH is `bin`, holding only the links a case adds.
struct LspHome {
    TempFolder root;
    fs::path bin;
    LspHome()
        : bin(root.path / "bin")
    {
        fs::create_directories(bin);
    }
    void link(std::string const& name, std::string const& target) const { fs::create_symlink(target, bin / name); }
    void script(std::string const& name, std::string const& body) const
    {
        // The shell is named by its full path because PATH holds nothing but this folder. For the
        // same reason the bodies should keep to what the shell has built in, such as exit and
        // echo.
        write_bytes((bin / name).string(), "#!/bin/sh\n" + body + "\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    // Where pavix-ipc keeps its data for this home, unless a case sets XDG_DATA_HOME to another
    // place.
    fs::path data_root() const { return root.path / "home/.local/share/com.pavix.desktop"; }
    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const
    {
        // emplace keeps an entry that is already there, so a case that passes its own PATH wins
        // over the bin folder.
        extra.emplace("PATH", bin.string());
        return isolated_environment(root, extra);
    }
    // DIR/a.c (or `name`) on disk in a folder of its own.
    std::string document(std::string const& folder, std::string const& name = "a.c", std::string const& content = "int x;\n") const
    {
        std::string path = root / ("docs/" + folder + "/" + name);
        write_bytes(path, content);
        return path;
    }
};

std::string read_text(fs::path const& path)
{
    return read_bytes(path.string());
}

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The process's state letter, or 0 when it is gone.
char process_state(pid_t pid)
{
    std::string stat = read_bytes("/proc/" + std::to_string(pid) + "/stat");
    // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets. The
    // last bracket is therefore the one to count from: in "41 (a) b) S 1" the state S stands two
    // places after it.
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Every child of the process (zombies included), from each of its threads.
std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> children;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Iterating throws once the process is gone, so the callers ask before they finish the client.
    for (auto const& task : fs::directory_iterator(tasks)) {
        // The kernel lists a child under the thread that created it, so reading just the main
        // thread's list would miss servers started by a pool worker.
        std::istringstream stream(read_bytes((task.path() / "children").string()));
        for (pid_t child; stream >> child;)
            children.push_back(child);
    }
    return children;
}

int thread_count(pid_t pid)
{
    for (auto const& line : lines_of(read_bytes("/proc/" + std::to_string(pid) + "/status"))) {
        // The number follows the eight characters of the label and a tab, which stoi skips.
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    }
    return -1;
}

// What a stand-in server recorded as started: none of it may still run.
void expect_no_process_left(std::vector<fs::path> const& folders, pid_t ipc)
{
    // A folder without pids.txt adds no check here, while the grandchild scenario gives two ids to
    // look at.
    for (auto const& folder : folders) {
        for (auto const& line : lines_of(read_text(folder / "pids.txt"))) {
            pid_t pid = std::stoi(line);
            char state = process_state(pid);
            // A zombie has ended and merely waits to be collected. An orphaned grandchild may be
            // in that state for a moment, and collecting it is not the work of pavix-ipc.
            EXPECT_TRUE(state == 0 || state == 'Z') << folder << ": process " << pid << " still runs (" << state << ")";
        }
    }
    // This check is stricter: pavix-ipc must have collected its own children, so even a zombie
    // among them fails it.
    EXPECT_EQ(children_of(ipc), std::vector<pid_t> {});
}

std::string fake_diagnostic(std::string const& message)
{
    return R"({"startLine":0,"startCharacter":1,"endLine":0,"endCharacter":2,"severity":1,"code":"7","message":")" + message
        + R"(","source":"fake"})";
}

std::string frame(std::string const& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}

TEST(LspDiagnosticsIpc, RealClangd)
{
    LspHome home;
    home.link("clangd", "/usr/bin/clangd");
    IpcClient client(home.environment());
    std::string path = home.document("real", "a.c", "int main(void) { return 0; }\n");
    auto started = Clock::now();
    // The name begins at 24, after the 17 characters of "int main(void) { " and the 7 of "return
    // ". It is 11 long, which gives the end of 35.
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(path, "int main(void) { return undefined_x; }\n"))),
        R"([{"startLine":0,"startCharacter":24,"endLine":0,"endCharacter":35,"severity":1,"code":"undeclared_var_use","message":"Use of undeclared identifier 'undefined_x'","source":"clang"}])");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(path, "int main(void) { return 0; }\n"))), "[]");
    // The text is checked, not the file.
    std::string broken = home.document("real-broken", "a.c", "int main(void) { return undefined_x; }\n");
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(broken, "int main(void) { return 0; }\n"))), "[]");
    // Positions in UTF-16 units as clangd counts them: 49 code points, 53 bytes, 50 units.
    auto reply = client.call("lsp_diagnostics",
        diagnostics_args(path, "int main(void) { const char *s = \"\xC3\xA9\xF0\x9F\x98\x80\"; int y = 1 return y; }\n"));
    ASSERT_TRUE(reply.ok) << reply.error();
    ASSERT_EQ(reply.value.as_array().size(), 1u) << reply.value.dump();
    // 50 is where "return" begins: 34 units up to the string's content, 1 for the accented letter,
    // 2 for the emoji and 13 for the rest up to that word.
    EXPECT_EQ(reply.value.as_array()[0].get("startCharacter")->dump(), "50");
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("cpp"))), R"({"toolId":"cpp","available":true,"commands":["clangd"]})");
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspDiagnosticsIpc, Refusals)
{
    LspHome home;
    // A server that is present but fails when run is reported below in the same words as one that
    // is absent.
    home.script("rust-analyzer", "exit 1");
    IpcClient client(home.environment());
    // The folder, the deleted file and the FIFO all end in .c, so it is the kind of path that gets
    // them refused and not the extension.
    std::string folder = home.root / "docs/folder.c";
    fs::create_directories(folder);
    std::string deleted = home.document("deleted");
    fs::remove(deleted);
    std::string fifo = home.root / "docs/fifo.c";
    // Opening a FIFO for reading would block until somebody writes to it, so it has to be refused
    // without being opened.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (auto const& path : { folder, deleted, fifo })
        EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(path, ""))), "error: Path is not a file.") << path;
    // None of these has a usable extension. In "a." nothing follows the dot, and ".bashrc" is a
    // name that merely begins with one.
    for (auto name : { "notes.txt", "Makefile", ".bashrc", "a." }) {
        EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(home.document("none", name), ""))),
            "error: No language server is configured for this file.")
            << name;
    }
    // Refusals up to here must not create the data folder. This has to stay ahead of the calls for
    // Go and Rust, which get as far as looking for a server.
    EXPECT_FALSE(fs::exists(home.data_root()));
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(home.document("go", "a.go"), ""))),
        "error: gopls was not found on PATH. Install the language server first.");
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(home.document("rust", "a.rs"), ""))),
        "error: rust-analyzer was not found on PATH. Install the language server first.");
    // A pack server without its execute bit.
    write_bytes((home.data_root() / "lsp/cpp/bin/clangd").string(), "#!/bin/sh\n");
    // The pack's file exists but cannot be run. It must still be chosen, so the reply is the
    // system's text for the failed start and not the advice to install something.
    fs::permissions(home.data_root() / "lsp/cpp/bin/clangd", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(home.document("pack", "a.c"), ""))),
        "error: Permission denied (os error 13)");
    // The data folder must be open to its owner and to nobody else.
    EXPECT_EQ(fs::status(home.data_root()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(children_of(client.pid()), std::vector<pid_t> {});
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspDiagnosticsIpc, ToolStatus)
{
    LspHome home;
    home.link("clangd", "/usr/bin/clangd");
    // Just one of the three web servers is on PATH. That is enough for "web" to be available, and
    // the reply still names all three.
    home.script("vscode-css-language-server", "exit 0");
    home.script("rust-analyzer", "exit 1");
    IpcClient client(home.environment());
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("cpp"))), R"({"toolId":"cpp","available":true,"commands":["clangd"]})");
    // An id that is not known with this spelling is no error: it comes back as it was given,
    // unavailable and without commands.
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("Java"))), R"({"toolId":"Java","available":false,"commands":[]})");
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("web"))),
        R"({"toolId":"web","available":true,"commands":["vscode-html-language-server","vscode-css-language-server","vscode-json-language-server"]})");
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("rust"))), R"({"toolId":"rust","available":false,"commands":["rust-analyzer"]})");
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("go"))), R"({"toolId":"go","available":false,"commands":["gopls"]})");
    // A rust-analyzer that reports its version counts.
    fs::remove(home.bin / "rust-analyzer");
    home.script("rust-analyzer", "echo 'rust-analyzer 1.0'");
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("rust"))), R"({"toolId":"rust","available":true,"commands":["rust-analyzer"]})");
    EXPECT_EQ(children_of(client.pid()), std::vector<pid_t> {});
    EXPECT_EQ(client.finish(), 0);
}

namespace {

struct Scenario {
    char const* name;
    std::string expected;
    // When the reply may come, in seconds after the batch was sent.
    double earliest;
    double latest;
};

// Sessions end after 12 s in these runs.
constexpr char const* SESSION_LIMIT_MS = "12000";

std::vector<Scenario> scenarios()
{
    // Keep the order. Replies are awaited one after another and timed when their turn comes, so a
    // quick case placed after a slow one would seem late. The test also picks out entries 0, 1 and
    // 8 by index: normal, init-error and silent.
    return {
        { "normal", "[" + fake_diagnostic("normal") + "]", 0, 3 },
        { "init-error", "[" + fake_diagnostic("init-error") + "]", 0, 3 },
        { "other-document", "[" + fake_diagnostic("other") + "]", 0, 3 },
        { "empty-first", "[]", 0, 3 },
        { "reply-publish-exit", "[" + fake_diagnostic("last words") + "]", 0, 3 },
        { "two-in-one", "[" + fake_diagnostic("first") + "]", 0, 3 },
        { "byte-by-byte", "[" + fake_diagnostic("split") + "]", 0, 3 },
        { "exit-after-init", "[]", 0, 3 },
        { "silent", "[]", 7.8, 9.5 },
        { "log-flood", "[]", 7.8, 9.5 },
        { "config-request", "[]", 7.8, 9.5 },
        { "grandchild", "[]", 7.8, 9.5 },
        { "publish-before-reply", "[" + fake_diagnostic("after reply") + "]", 9.8, 11.9 },
        { "id1-after-open", "[" + fake_diagnostic("after repeats") + "]", 9.8, 11.9 },
        { "endless-publish", "[]", 11.8, 13.8 },
        { "stop-reading", "[]", 11.8, 13.8 },
    };
}

}

TEST(LspDiagnosticsIpc, ConversationEdgeCasesSideBySide)
{
    LspHome home;
    home.link("clangd", fake_server());
    IpcClient client(home.environment({ { "PAVIX_LSP_SESSION_LIMIT_MS", SESSION_LIMIT_MS } }));
    auto list = scenarios();
    // 2 MiB, far more than a pipe normally holds. For stop-reading the didOpen message then cannot
    // be written in full, and the session has to end by its limit.
    std::string big(2 << 20, 'x');
    // Before any background command: the main thread and the input reader.
    ASSERT_TRUE(client.call("lsp_tool_status", tool_args("Java")).ok);
    // The call before this is an inline command, so no pool worker has been started and the count
    // is a true baseline for both runs.
    int const threads_at_start = thread_count(client.pid());
    EXPECT_EQ(threads_at_start, 2);
    // The second run uses the same process and the same baseline, so threads left over from the
    // first one would add up and show.
    for (int run = 0; run < 2; ++run) {
        std::vector<fs::path> folders;
        std::vector<uint64_t> ids;
        // A single starting time serves the whole batch, so the windows also cover the time a
        // request waits for a worker.
        auto sent = Clock::now();
        for (auto const& scenario : list) {
            std::string name = scenario.name;
            fs::path folder = home.root.path / ("run" + std::to_string(run)) / name;
            std::string path = (folder / "a.c").string();
            write_bytes(path, "int x;\n");
            folders.push_back(folder);
            // Sending does not wait, so all sixteen sessions overlap. One after another, the eight
            // slow ones alone would need about 76 s (four of 8, two of 10 and two of 12), far
            // outside the windows.
            ids.push_back(client.send("lsp_diagnostics", diagnostics_args(path, name == "stop-reading" ? big : "int x;\n")));
        }
        for (size_t i = 0; i < list.size(); ++i) {
            // The wait is longer than the largest window of 13.8 s, so a reply that is somewhat
            // late fails with its name and time instead of going missing.
            auto reply = client.wait_reply(ids[i], std::chrono::seconds(30));
            double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
            EXPECT_EQ(reply_text(reply), list[i].expected) << list[i].name;
            EXPECT_GE(seconds, list[i].earliest) << list[i].name;
            EXPECT_LE(seconds, list[i].latest) << list[i].name;
        }
        expect_no_process_left(folders, client.pid());
        // Every reader thread has ended: what is left is at most one idle
        // pool worker for each request of the batch, however many of them
        // the pool needed. Leaked readers would add one for each session.
        EXPECT_LE(thread_count(client.pid()), threads_at_start + static_cast<int>(list.size())) << "run " << run;

        // The messages, byte for byte: initialize, initialized, didOpen, then
        // shutdown and exit as far as the server read them before it was killed.
        std::string root = "file://" + folders[0].string();
        std::string uri = root + "/a.c";
        // The keys stand in alphabetical order without spaces, as the message is dumped. A change
        // in the order, the spacing or a field fails the comparison.
        std::string expected = frame(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"textDocument":{"publishDiagnostics":{"relatedInformation":false}}},"clientInfo":{"name":"Pavix"},"processId":null,"rootUri":")"
                                   + root + R"(","workspaceFolders":[{"name":"workspace","uri":")" + root + R"("}]}})")
            + frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})")
            + frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"languageId":"c","text":"int x;\n","uri":")"
                + uri + R"(","version":1}}})");
        std::string farewell = frame(R"({"id":2,"jsonrpc":"2.0","method":"shutdown","params":null})")
            + frame(R"({"jsonrpc":"2.0","method":"exit","params":null})");
        std::string received = read_text(folders[0] / "received.bin");
        // Must hold before the rest is cut off below, as substr throws when its start lies past
        // the end.
        ASSERT_GE(received.size(), expected.size());
        EXPECT_EQ(received.substr(0, expected.size()), expected);
        // The server may be killed at any point of the farewell, so what arrived is compared with
        // a beginning of the same length. Nothing at all passes, and bytes beyond the full
        // farewell fail.
        EXPECT_EQ(received.substr(expected.size()), farewell.substr(0, received.size() - expected.size()));
        // A server that answered initialize with an error still got the rest.
        std::string init_error = read_text(folders[1] / "received.bin");
        EXPECT_NE(init_error.find(R"("method":"initialized")"), std::string::npos);
        EXPECT_NE(init_error.find(R"("method":"textDocument/didOpen")"), std::string::npos);
        // A server that never replied got nothing after initialize.
        EXPECT_EQ(read_text(folders[8] / "received.bin").find(R"("method":"initialized")"), std::string::npos);
    }
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspDiagnosticsIpc, ServerChoiceAndChildPath)
{
    LspHome home;
    std::string fake = fake_server();
    // Java is the one program on PATH here, so the other servers can come from nowhere but the
    // packs.
    home.link("java", fake);
    IpcClient client(home.environment());
    auto root = home.data_root();
    auto run = [&](std::string const& folder, std::string const& name) {
        std::string path = home.document(folder, name);
        return reply_text(client.call("lsp_diagnostics", diagnostics_args(path, "x")));
    };
    auto recorded = [&](std::string const& folder, char const* file) { return read_text(home.root.path / "docs" / folder / file); };
    // Create the data root, then the packs in it as links to the stand-in.
    EXPECT_EQ(run("first", "a.go"), "error: gopls was not found on PATH. Install the language server first.");
    auto pack_link = [&](std::string const& relative) {
        fs::create_directories((root / relative).parent_path());
        fs::create_symlink(fake, root / relative);
    };
    pack_link("lsp/cpp/bin/clangd");
    EXPECT_EQ(run("cpp-pack", "a.cc"), "[" + fake_diagnostic("cpp-pack") + "]");
    // The first argument is the path of the link inside the pack, not its target, and no further
    // arguments follow.
    EXPECT_EQ(recorded("cpp-pack", "argv.txt"), (root / "lsp/cpp/bin/clangd").string() + "\n");
    EXPECT_EQ(recorded("cpp-pack", "path.txt"), home.bin.string());

    pack_link("lsp/go/gopls");
    write_bytes((root / "lsp/go/go/bin/go").string(), "");
    EXPECT_EQ(run("go-pack", "a.go"), "[" + fake_diagnostic("go-pack") + "]");
    EXPECT_EQ(recorded("go-pack", "path.txt"), (root / "lsp/go/go/bin").string() + ":" + home.bin.string());

    pack_link("runtime/node/node");
    write_bytes((root / "lsp/typescript/server.js").string(), "");
    EXPECT_EQ(run("node", "x.tsx"), "[" + fake_diagnostic("node") + "]");
    EXPECT_EQ(recorded("node", "argv.txt"),
        (root / "runtime/node/node").string() + "\n" + (root / "lsp/typescript/server.js").string() + "\n--stdio\n");
    EXPECT_NE(recorded("node", "received.bin").find(R"("languageId":"typescriptreact")"), std::string::npos);

    // The Java launch: "java" looked up on PATH, sixteen arguments.
    write_bytes((root / "lsp/java/plugins/org.eclipse.equinox.launcher_1.6.jar").string(), "");
    // The extension in capitals must still select the Java server.
    EXPECT_EQ(run("java-pack", "Main.JAVA"), "[" + fake_diagnostic("java-pack") + "]");
    auto java = lines_of(recorded("java-pack", "argv.txt"));
    // The program's name and its sixteen arguments make seventeen lines, so argument n is found at
    // index n.
    ASSERT_EQ(java.size(), 17u);
    EXPECT_EQ(java[0], "java");
    // The jar has a version in its name, so it has to be found in the plugins folder and cannot be
    // a fixed path.
    EXPECT_EQ(java[12], (root / "lsp/java/plugins/org.eclipse.equinox.launcher_1.6.jar").string());
    EXPECT_EQ(java[14], (root / "lsp/java/config_linux").string());
    EXPECT_EQ(java[16], (root / "lsp-workspaces/java").string());
    // Nothing in the test makes this folder, so pavix-ipc must have created it for the launch.
    EXPECT_TRUE(fs::is_directory(root / "lsp-workspaces/java"));
    EXPECT_EQ(children_of(client.pid()), std::vector<pid_t> {});
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspDiagnosticsIpc, AFolderNameWithAColonLeavesPathInherited)
{
    LspHome home;
    // PATH separates its entries with colons, so a folder whose name holds one cannot be an entry:
    // it would be read as two.
    std::string data = home.root / "da:ta";
    IpcClient client(home.environment({ { "XDG_DATA_HOME", data } }));
    fs::path root = fs::path(data) / "com.pavix.desktop";
    fs::create_directories(root / "lsp/go/go/bin");
    fs::create_symlink(fake_server(), root / "lsp/go/gopls");
    write_bytes((root / "lsp/go/go/bin/go").string(), "");
    std::string path = home.document("go-pack", "a.go");
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(path, "x"))), "[" + fake_diagnostic("go-pack") + "]");
    // In the go-pack case above the pack's go folder came first. Here it must be left out, while
    // the server itself still starts.
    EXPECT_EQ(read_text(home.root.path / "docs/go-pack/path.txt"), home.bin.string());
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspDiagnosticsIpc, WritingToAServerThatStoppedReadingFailsWithTheSystemsText)
{
    LspHome home;
    home.link("clangd", fake_server());
    IpcClient client(home.environment());
    std::string path = home.document("close-input");
    // 32 is EPIPE. The server has answered initialize and closed its input, so the client's next
    // writes have no reader.
    EXPECT_EQ(reply_text(client.call("lsp_diagnostics", diagnostics_args(path, "int x;\n"))), "error: Broken pipe (os error 32)");
    // pavix-ipc is still there and answers.
    EXPECT_EQ(reply_text(client.call("lsp_tool_status", tool_args("Java"))), R"({"toolId":"Java","available":false,"commands":[]})");
    expect_no_process_left({ home.root.path / "docs/close-input" }, client.pid());
    EXPECT_EQ(client.finish(), 0);
}
