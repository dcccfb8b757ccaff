// The bridge's rules through pavix-ipc, which routes its requests as a
// window's page calls are routed: the page's origin, the capability, the
// framework commands every backend has (app|, event|, fs|) and the events.
#include "HostTestSupport.h"

#include <host/Bridge.h>

#include <IpcClient.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using pavix::Json;
using pavix::json_parse;
using pavix::host::testing::TempFolder;
using pavix::testing::IpcClient;

namespace {

// Takes the value without looking for an error, so it is meant for JSON text the test itself knows
// to be valid.
Json parse(std::string_view text)
{
    return json_parse(text).release_value();
}

// The events handed to pages so far, as "window:event:payload".
std::vector<std::string> deliveries(IpcClient const& client)
{
    // The list is cumulative: it covers the client's whole life, so the tests below compare
    // running totals. Lines without "deliver" are skipped; one that has it must also carry
    // "window" and "payload", which are dereferenced unchecked.
    std::vector<std::string> found;
    for (auto const& line : client.other_lines())
        if (auto const* event = line.get("deliver"))
            found.push_back(line.get("window")->as_string() + ":" + event->as_string() + ":" + line.get("payload")->dump());
    return found;
}

// Sends a call as the page at `page` would and waits for its reply.
IpcClient::Reply call_from_page(IpcClient& client, uint64_t id, std::string const& page, std::string const& command)
{
    // The line is built by hand so that the test chooses the page address. The same id goes into
    // the line and into wait_reply, which is how the answer is matched to this call.
    Json line = Json::object();
    line.set("id", id);
    line.set("window", "main");
    line.set("page", page);
    line.set("cmd", command);
    line.set("args", Json::object());
    client.send_line(line.dump());
    return client.wait_reply(id);
}

}

// Each page tries one of the program's own commands and one framework command, because the origin
// check must come before the two kinds part. A closed page gets the same text for both.
TEST(BridgeIpc, OnlyTheAppsOwnPagesReachTheCommands)
{
    IpcClient client;
    struct Case {
        char const* page;
        bool open;
    };
    // The open cases end the origin with "/", with nothing and with "?". The two lookalikes share
    // the whole prefix and differ only in what follows: ".example.com/index.html" and "x/".
    Case const cases[] = {
        { "pavix://localhost/index.html", true },
        { "pavix://localhost", true },
        { "pavix://localhost/tab-preview.html?x=1", true },
        { "pavix://localhost?a", true },
        { "pavix://localhost.example.com/index.html", false },
        { "pavix://localhostx/", false },
        { "https://example.com/", false },
        { "about:blank", false },
        { "", false },
    };
    // Nine pages with two commands each use the ids 1000 to 1017, so no two calls share one.
    uint64_t id = 1000;
    for (auto const& c : cases) {
        for (char const* command : { "initial_file_paths", "app|name" }) {
            auto reply = call_from_page(client, id++, c.page, command);
            EXPECT_EQ(reply.ok, c.open) << c.page << " " << command;
            if (!c.open) {
                EXPECT_EQ(reply.error(), "the command channel is closed to this page") << c.page << " " << command;
            }
        }
    }
}

// The error text shows which step answered: "not allowed" comes from the capability, "not found"
// from a lookup after it. Changing either wording or the order of the steps breaks these cases.
TEST(BridgeIpc, FrameworkCommandsAreCheckedAgainstTheCapability)
{
    IpcClient client;
    struct Case {
        char const* window;
        char const* command;
        char const* error;  // none: answered
    };
    // "other" matches no window pattern. "fs|remove" is refused although other fs| commands are
    // allowed, since the capability lists whole names and not groups.
    Case const cases[] = {
        { "main", "app|name", nullptr },
        { "detached-1", "app|version", nullptr },
        { "tab-preview-3", "app|identifier", nullptr },
        { "other", "app|name", "app|name not allowed for window other" },
        { "main", "window|set_size", "window|set_size not allowed for window main" },
        { "main", "shell|open", "shell|open not allowed for window main" },
        { "main", "fs|remove", "fs|remove not allowed for window main" },
        // Allowed, but no host provides it.
        { "main", "menu|new", "Command menu|new not found" },
        // The program's own commands are open to every window.
        { "other", "initial_file_paths", nullptr },
        { "main", "no_such_command", "Command no_such_command not found" },
    };
    for (auto const& c : cases) {
        auto reply = client.call(c.command, Json::object(), c.window);
        if (c.error) {
            EXPECT_FALSE(reply.ok) << c.window << " " << c.command;
            EXPECT_EQ(reply.error(), c.error) << c.window << " " << c.command;
        } else {
            EXPECT_TRUE(reply.ok) << c.window << " " << c.command << ": " << reply.error();
        }
    }
    // The loop above only looks at success; these calls check the values. They name no window, so
    // the client's default label must be one that the capability covers.
    EXPECT_EQ(client.call("app|name").value.as_string(), "Pavix");
    EXPECT_EQ(client.call("app|supports_multiple_windows").value.as_bool(), true);
    // The paint fence holds at once where nothing is drawn.
    EXPECT_TRUE(client.call("window|await_paint", Json::object(), "detached-2").value.is_null());
    // The fence is not in the sorted command list; capability_allows grants it by name, but only
    // after the label has matched a pattern, which "other" does not.
    EXPECT_EQ(client.call("window|await_paint", Json::object(), "other").error(), "window|await_paint not allowed for window other");
}

// One client runs through the whole sequence, so each step builds on the listens and deliveries
// left by the ones before it.
TEST(BridgeIpc, EventsReachTheWindowsThatListenInOrder)
{
    IpcClient client;
    client.send_line(R"({"openWindow":"detached-1"})");
    ASSERT_TRUE(client.call("event|listen", parse(R"({"event":"a"})"), "main").ok);
    ASSERT_TRUE(client.call("event|listen", parse(R"({"event":"a"})"), "detached-1").ok);
    // Only detached-1 listens for "b", which lets the emit_to below show that main does not get
    // it.
    ASSERT_TRUE(client.call("event|listen", parse(R"({"event":"b"})"), "detached-1").ok);

    // To every window that listens, the sender included, in label order.
    ASSERT_TRUE(client.call("event|emit", parse(R"({"event":"a","payload":{"n":1}})"), "detached-1").ok);
    // "detached-1" sorts before "main", although main was the first to listen.
    EXPECT_EQ(deliveries(client), (std::vector<std::string> { "detached-1:a:{\"n\":1}", "main:a:{\"n\":1}" }));

    // To one window, only when it listens for that event.
    ASSERT_TRUE(client.call("event|emit_to", parse(R"({"target":"main","event":"a","payload":2})"), "detached-1").ok);
    // Sending to a window that does not listen, or to a label no window has, still succeeds: an ok
    // reply does not mean that anything was delivered.
    ASSERT_TRUE(client.call("event|emit_to", parse(R"({"target":"main","event":"b","payload":3})"), "detached-1").ok);
    ASSERT_TRUE(client.call("event|emit_to", parse(R"({"target":"nobody","event":"a"})"), "main").ok);
    // Two deliveries from the emit and one from the first emit_to; the other two added none.
    EXPECT_EQ(deliveries(client).size(), 3u);
    EXPECT_EQ(deliveries(client).back(), "main:a:2");

    // A listen is taken back one at a time.
    ASSERT_TRUE(client.call("event|listen", parse(R"({"event":"a"})"), "main").ok);
    // main has now listened twice for "a" and taken back one, so it still listens. The next emit
    // reaches both windows and brings the total from 3 to 5.
    ASSERT_TRUE(client.call("event|unlisten", parse(R"({"event":"a"})"), "main").ok);
    ASSERT_TRUE(client.call("event|emit", parse(R"({"event":"a"})"), "main").ok);
    EXPECT_EQ(deliveries(client).size(), 5u);
    // This takes back main's last listen for "a". The call after it shows that unlistening for an
    // event never listened for is no error.
    ASSERT_TRUE(client.call("event|unlisten", parse(R"({"event":"a"})"), "main").ok);
    ASSERT_TRUE(client.call("event|unlisten", parse(R"({"event":"never"})"), "main").ok);

    // A closed window listens for nothing, also when a window of its label opens again.
    client.send_line(R"({"closeWindow":"detached-1"})");
    client.send_line(R"({"openWindow":"detached-1"})");
    // detached-1 was the last window listening for "a". Had its listen outlived the close, the
    // reopened window would get this event and the count would be 6.
    ASSERT_TRUE(client.call("event|emit", parse(R"({"event":"a"})"), "main").ok);
    EXPECT_EQ(deliveries(client).size(), 5u);
    // Entries 3 and 4 come from the emit sent without a payload, which pages receive as null.
    EXPECT_EQ(deliveries(client)[3], "detached-1:a:null");
    EXPECT_EQ(deliveries(client)[4], "main:a:null");
}

// Two kinds of refusal are told apart: an argument that is missing or not a string, and a string
// that is not a valid name.
TEST(BridgeIpc, EventArgumentsAreChecked)
{
    IpcClient client;
    struct Case {
        char const* command;
        char const* args;
        char const* error;
    };
    // "a b" fails for its space and "" for being empty. The emit_to case has a valid event, so
    // only its missing target can be the cause.
    Case const cases[] = {
        { "event|listen", R"({"event":"a b"})", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`." },
        { "event|emit", R"({"event":""})", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`." },
        { "event|listen", R"({})", "invalid args `event` for command `event|listen`: expected a string" },
        { "event|emit", R"({"event":5})", "invalid args `event` for command `event|emit`: expected a string" },
        { "event|emit_to", R"({"event":"a"})", "invalid args `target` for command `event|emit_to`: expected a string" },
    };
    for (auto const& c : cases) {
        auto reply = client.call(c.command, parse(c.args));
        EXPECT_FALSE(reply.ok) << c.command << " " << c.args;
        EXPECT_EQ(reply.error(), c.error) << c.command << " " << c.args;
    }
    EXPECT_TRUE(deliveries(client).empty());
}

// HOME is a fresh temporary folder, so the scope is known and the real home is not touched. A
// second temporary folder serves as the place outside it.
TEST(BridgeIpc, FileCommandsStayInsideTheHomeFolder)
{
    TempFolder home;
    TempFolder outside;
    IpcClient client({ { "HOME", home.path.string() }, { "XDG_DATA_HOME", (home.path / "data").string() } });

    auto inside = (home.path / "note.txt").string();
    // Paths are spliced into JSON text, so json_quote must escape them. The "é" takes more than
    // one byte in UTF-8 and has to survive both the write and the read.
    ASSERT_TRUE(client.call("fs|write_text_file", parse(R"({"path":)" + pavix::json_quote(inside) + R"(,"contents":"hé"})")).ok);
    auto read = client.call("fs|read_text_file", parse(R"({"path":)" + pavix::json_quote(inside) + "}"));
    ASSERT_TRUE(read.ok) << read.error();
    EXPECT_EQ(read.value.as_string(), "hé");

    auto away = (outside.path / "x.txt").string();
    auto refused = client.call("fs|write_text_file", parse(R"({"path":)" + pavix::json_quote(away) + R"(,"contents":"x"})"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error(), "forbidden path: " + away + " is outside the file-access scope");
    // The error alone would not show that the refusal came before the file was created.
    EXPECT_FALSE(std::filesystem::exists(away));

    // A FIFO is refused at once, never waited on.
    auto fifo = home.path / "pipe";
    // Opening a FIFO for reading normally blocks until a writer opens it, and none does here, so a
    // host that simply opened it would hang the test. Mode 0600 lets the owner read it, so
    // permissions are not what refuses it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pipe = client.call("fs|read_text_file", parse(R"({"path":)" + pavix::json_quote(fifo.string()) + "}"));
    EXPECT_FALSE(pipe.ok);
    EXPECT_EQ(pipe.error(), "Path is not a file.");

    auto missing = client.call("fs|read_text_file", Json::object());
    EXPECT_EQ(missing.error(), "invalid args `path` for command `fs|read_text_file`: expected a string");
    // The path is valid here, so the missing contents are the only cause of the error.
    auto no_contents = client.call("fs|write_text_file", parse(R"({"path":)" + pavix::json_quote(inside) + "}"));
    EXPECT_EQ(no_contents.error(), "invalid args `contents` for command `fs|write_text_file`: expected a string");
}

// BENCH_CHANNEL_BUILT is fixed when this test is compiled, so the test and pavix-ipc must be built
// with the same PAVIX_BENCH_CHANNEL option for the right branch to be checked.
TEST(BridgeIpc, TheBenchmarkChannelExistsOnlyInABuildWithIt)
{
    IpcClient client(std::map<std::string, std::string> { { "PAVIX_BENCH", "1" } });
    auto reply = client.call("bench_payload", parse(R"({"size":5})"));
    if (pavix::host::BENCH_CHANNEL_BUILT) {
        ASSERT_TRUE(reply.ok) << reply.error();
        // A size of 5 gives five "x" characters; the quotes added for JSON are gone once the reply
        // is parsed.
        EXPECT_EQ(reply.value.as_string(), "xxxxx");
    } else {
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error(), "Command bench_payload not found");
    }
    // Without the variable the command is unknown in either build, because the call falls through
    // to the dispatcher.
    IpcClient plain;
    EXPECT_EQ(plain.call("bench_payload", parse(R"({"size":5})")).error(), "Command bench_payload not found");
}
