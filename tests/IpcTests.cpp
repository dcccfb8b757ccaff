// The command layer through the real pavix-ipc executable.
#include "IpcClient.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

using pavix::Json;
using pavix::json_parse;
using pavix::testing::IpcClient;
namespace fs = std::filesystem;

namespace {

// The result is unwrapped unchecked, so pass only text known to be valid JSON.
Json parse(std::string_view text)
{
    return json_parse(text).release_value();
}

// A fresh folder for one test, deleted with its contents at scope end. Declare it before the
// client: locals are destroyed in reverse order, so the client goes first.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/pavix-ipc-XXXXXX";
        // Symbolic links are resolved here because the tests compare paths as exact text.
        path = fs::canonical(mkdtemp(pattern));
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Flattens window operations to "window:op" in arrival order, for example "main:show". The list
// covers everything since the client started, so a later check repeats the earlier operations.
std::vector<std::string> window_ops(IpcClient const& client)
{
    std::vector<std::string> ops;
    for (auto const& line : client.other_lines()) {
        // `get` gives null for an absent key, which filters out events and other lines. A line
        // with "op" must also carry a string "window", as that is dereferenced unchecked.
        if (line.get("op"))
            ops.push_back(line.get("window")->as_string() + ":" + line.get("op")->as_string());
    }
    return ops;
}

// Returns copies, so the result stays as it was while the client goes on collecting lines.
std::vector<Json> events(IpcClient const& client)
{
    std::vector<Json> found;
    for (auto const& line : client.other_lines())
        if (line.get("event"))
            found.push_back(line);
    return found;
}

}

TEST(Ipc, UnknownAndBuiltCommands)
{
    IpcClient client;
    auto unknown = client.call("read_file_txt", parse(R"({"path":5})"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error(), "Command read_file_txt not found");

    // The command takes no arguments, so even an array in their place is accepted. The client was
    // launched without files, hence the empty list.
    auto paths = client.call("initial_file_paths", parse("[1]"));
    EXPECT_TRUE(paths.ok);
    EXPECT_EQ(paths.value.dump(), "[]");

    auto cancel = client.call("cancel_directory_search", parse(R"({"requestId":1.5})"));
    EXPECT_EQ(cancel.error(), "invalid args `requestId` for command `cancel_directory_search`: invalid type: floating point `1.5`, expected u64");
    // A whole number passes although this test started no search 3 and opened no window
    // "detached-9".
    EXPECT_TRUE(client.call("cancel_directory_search", parse(R"({"requestId":3})"), "detached-9").ok);

    // A raw request carries bytes instead of JSON arguments. That only matters to a command that
    // looks up a key, so this one succeeds and the next fails. The ids are picked by hand, well
    // clear of the client's own counter, which starts at 1.
    client.send_line(R"({"id":50,"window":"main","cmd":"initial_file_paths","raw":true})");
    EXPECT_TRUE(client.wait_reply(50).ok);
    client.send_line(R"({"id":51,"window":"main","cmd":"cancel_directory_search","raw":true})");
    EXPECT_EQ(client.wait_reply(51).error(),
        "invalid args `requestId` for command `cancel_directory_search`: command cancel_directory_search expected a value for key requestId but the IPC call used a bytes payload");

    // Arguments one level deeper than their limit.
    std::string deep = "{\"requestId\":1,\"x\":" + std::string(127, '[') + std::string(127, ']') + "}";
    // The first 14 characters are `{"requestId":1`, so this sends the shallow `{"requestId":1}`
    // and has to succeed.
    auto too_deep = client.call("cancel_directory_search", parse(deep.substr(0, 14) + "}"));
    EXPECT_TRUE(too_deep.ok);
    client.send_line("{\"id\":60,\"cmd\":\"cancel_directory_search\",\"args\":" + deep + "}");
    // The column counts from the start of the arguments, not of the line: 19 characters precede
    // the brackets, and 19 + 127 = 146 is the last opening one. With the enclosing object it is
    // level 128.
    EXPECT_EQ(client.wait_reply(60).error(), "recursion limit exceeded at line 1 column 146");
    EXPECT_EQ(client.finish(), 0);
}

// A line deeper than any request needs is refused as a whole, whatever part
// of it is deep, and the runner goes on with the next line.
TEST(Ipc, EveryLineHasTheNestingLimit)
{
    IpcClient client;
    std::string deep = std::string(300000, '[') + std::string(300000, ']');
    std::vector<std::string> expected;
    for (auto const& line : { "{\"id\":" + deep + ",\"cmd\":\"initial_file_paths\"}", "{\"openWindow\":" + deep + "}" }) {
        client.send_line(line);
        // Lines are answered in order, so the refusal has come when this has.
        EXPECT_TRUE(client.call("initial_file_paths").ok);
        // `find` counts from 0 and columns from 1, so adding 129 names the 129th bracket. For the
        // "id" line that is 6 + 129 = column 135, for "openWindow" 14 + 129 = 143.
        expected.push_back(R"({"id":null,"err":"request is not JSON: recursion limit exceeded at line 1 column )" + std::to_string(line.find('[') + 129) + "\"}");
    }
    EXPECT_EQ(client.finish(), 0);
    std::vector<std::string> refused;
    for (auto const& line : client.other_lines())
        refused.push_back(line.dump());
    EXPECT_EQ(refused, expected);
}

TEST(Ipc, FirstLaunchPathsAreFilteredFiles)
{
    TempFolder folder;
    std::ofstream(folder.path / "a.md") << "# a";
    // One file, a folder, a missing path and the same file again: the middle two are dropped,
    // while order and the duplicate are kept.
    IpcClient client({}, { (folder.path / "a.md").string(), folder.path.string(), (folder.path / "none").string(), (folder.path / "a.md").string() });
    auto reply = client.call("initial_file_paths");
    std::string a = (folder.path / "a.md").string();
    EXPECT_EQ(reply.value.dump(), "[" + pavix::json_quote(a) + "," + pavix::json_quote(a) + "]");
}

TEST(Ipc, SecondLaunchOpensItsFilesAndBringsMainForward)
{
    TempFolder folder;
    std::ofstream(folder.path / "README.md") << "x";
    IpcClient client;
    client.send_line(R"({"window":"main","set":{"minimized":true}})");

    // Relative names are resolved against the second launch's own folder.
    Json hand_over = Json::object();
    Json second = Json::object();
    // The first argument is the program's own name and is not treated as a file. Of the other two
    // only README.md exists, so it alone reaches the event.
    second.set("args", parse("[\"/usr/bin/pavix\",\"README.md\",\"missing.md\"]"));
    second.set("cwd", folder.path.string());
    hand_over.set("secondInstance", second);
    client.send_line(hand_over.dump());
    // The done line comes after the event and window operations of this hand-over, so they can be
    // checked from here on. The predicate is a plain function pointer, so the lambda cannot
    // capture anything.
    ASSERT_TRUE(client.wait_line([](Json const& line) { return line.get("secondInstanceDone") != nullptr; }));

    auto sent = events(client);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), "{\"event\":\"open-files\",\"payload\":{\"paths\":[" + pavix::json_quote((folder.path / "README.md").string()) + "]}}");
    EXPECT_EQ(window_ops(client), (std::vector<std::string> { "main:unminimize", "main:show", "main:set_focus" }));

    // Without files: no event, shown and focused, but left minimised.
    client.send_line(R"({"window":"main","set":{"minimized":true}})");
    client.send_line(R"({"secondInstance":{"args":["/usr/bin/pavix","/"],"cwd":"/"}})");
    client.send_line(R"({"closeWindow":"main"})");
    // With main closed, a hand-over with an existing file still sends its event but causes no
    // window operation. The totals below are therefore two events (first and third hand-over) and
    // 3 + 2 operations.
    client.send_line(R"({"secondInstance":{"args":["/usr/bin/pavix","/etc/passwd"],"cwd":"/"}})");
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(events(client).size(), 2u);
    EXPECT_EQ(window_ops(client), (std::vector<std::string> { "main:unminimize", "main:show", "main:set_focus", "main:show", "main:set_focus" }));
}

TEST(Ipc, SecondLaunchWithoutAWorkingFolderLeavesTheInstanceRunning)
{
    // The running instance's own working folder is removed, and the second
    // launch sends none: relative names cannot be resolved and are dropped,
    // absolute ones still open.
    TempFolder folder;
    std::ofstream(folder.path / "kept.md") << "x";
    fs::create_directory(folder.path / "gone");
    auto previous = fs::current_path();
    // The child inherits the working folder when it starts, so the change must come before the
    // client is built. It is undone right after, since it affects the whole test process.
    fs::current_path(folder.path / "gone");
    IpcClient client;
    fs::current_path(previous);
    fs::remove(folder.path / "gone");

    // An empty, a relative and a nonexistent folder: none gives a usable base for "kept.md", so
    // each hand-over yields one event holding just the absolute path.
    for (std::string cwd : { "", "relative/folder", "/no/such/folder" }) {
        Json second = Json::object();
        Json args = Json::array();
        args.push(Json("/usr/bin/pavix"));
        args.push(Json("kept.md"));
        args.push(Json((folder.path / "kept.md").string()));
        second.set("args", std::move(args));
        second.set("cwd", cwd);
        Json hand_over = Json::object();
        hand_over.set("secondInstance", std::move(second));
        client.send_line(hand_over.dump());
    }
    EXPECT_TRUE(client.call("initial_file_paths").ok);
    EXPECT_EQ(client.finish(), 0);
    auto sent = events(client);
    ASSERT_EQ(sent.size(), 3u);
    for (auto const& event : sent)
        EXPECT_EQ(event.get("payload")->dump(), "{\"paths\":[" + pavix::json_quote((folder.path / "kept.md").string()) + "]}");
}

// A client started later must not keep an earlier one's input open: the
// earlier one's finish would wait until the later one ends.
TEST(IpcClient, FinishDoesNotWaitForAClientStartedLater)
{
    IpcClient first;
    IpcClient second;
    // Runs on another thread so that a blocked finish shows up as a timeout instead of hanging the
    // test here.
    auto finished = std::async(std::launch::async, [&first] { return first.finish(); });
    // This must not end the test early: if the wait times out, finishing the second client below
    // is what lets the first one end. Leaving before that would block in the future's destructor,
    // which waits for the task.
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(finished.get(), 0);
}
