/*
 * Checks the dispatcher from the call to the reply, with a headless app and a real task pool. The
 * fixture collects replies in order of arrival under a mutex, since background ones come from pool
 * threads. Inline replies can be read as soon as the call returns, while background ones must be
 * waited for. The cases cover unknown names, decoding errors, separate counters for each window,
 * and tasks that throw or are dropped.
 */
#include <files/DirectorySearchState.h>
#include <host/TaskPool.h>
#include <host/headless/HeadlessApp.h>
#include <host/Dispatcher.h>
#include <shell/ShellCommands.h>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

using namespace pavix;

namespace {

struct Fixture {
    host::HeadlessApp app { host::Settings {}, { "pavix" }, [](std::string const&) { } };
    CommandTable table;
    host::TaskPool pool;
    DirectorySearchState state;
    // Declared after the table, the pool and the state, because it is built from references to
    // them.
    Dispatcher dispatcher { table, pool, state };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Reply> replies;

    bool invoke(std::string command, std::string_view body, std::string window = "main")
    {
        CallRequest request;
        request.command = std::move(command);
        // The body must be valid JSON: the parse result is taken without a check.
        request.body.json = json_parse(body).release_value();
        request.window_label = std::move(window);
        return dispatcher.invoke(app, std::move(request), [this](Reply reply) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(reply));
            changed.notify_all();
        });
    }
    // The index counts all replies of the fixture from zero, so a test's second call waits for
    // index 1. After ten seconds without one, a recognizable failure is returned, so a lost reply
    // fails the test instead of hanging it.
    Reply wait_reply(size_t index)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return replies.size() > index; });
        return replies.size() > index ? replies[index] : Reply { false, "\"(no reply)\"" };
    }
};

}

TEST(Dispatcher, UnboundAndMisspelledNamesAreNotFound)
{
    Fixture f;
    EXPECT_FALSE(f.invoke("read_file_text", R"({"path":5})"));  // no handler bound yet: no argument looked at
    // Differs from a real command name in the case of one letter, which is enough to miss.
    EXPECT_FALSE(f.invoke("Initial_file_paths", "{}"));
    EXPECT_FALSE(f.invoke("no_such_command", "{}"));
    // A name that is not found leaves the responder uncalled, so the caller has to answer.
    EXPECT_TRUE(f.replies.empty());
    EXPECT_EQ(Dispatcher::not_found_text("read_file_text"), "Command read_file_text not found");
}

TEST(Dispatcher, InlineCommandsAnswerBeforeReturning)
{
    Fixture f;
    ASSERT_TRUE(register_shell_commands(f.table).has_value());
    ASSERT_TRUE(f.invoke("initial_file_paths", "{}"));
    // Read without waiting or locking, because an inline command has answered on this thread by
    // now.
    ASSERT_EQ(f.replies.size(), 1u);
    EXPECT_TRUE(f.replies[0].ok);
    EXPECT_EQ(f.replies[0].json, "[]");

    // The call still counts as accepted, since the name was found. The fraction is refused while
    // decoding, and the error becomes the reply.
    ASSERT_TRUE(f.invoke("cancel_directory_search", R"({"requestId":1.5})"));
    EXPECT_FALSE(f.replies[1].ok);
    EXPECT_EQ(f.replies[1].json,
        "\"invalid args `requestId` for command `cancel_directory_search`: invalid type: floating point `1.5`, expected u64\"");
}

TEST(Dispatcher, CancelRaisesOnlyTheCallingWindowsCounter)
{
    Fixture f;
    ASSERT_TRUE(register_shell_commands(f.table).has_value());
    // The second step sends 7 after 9 to the same window, so its counter must stay at 9. The id 0
    // leaves a new counter at 0, and 3 must show up in its own window alone.
    struct Step {
        char const* window;
        uint64_t id;
    } const steps[] = { { "main", 9 }, { "main", 7 }, { "detached-1", 0 }, { "detached-2", 3 } };
    for (auto const& step : steps)
        ASSERT_TRUE(f.invoke("cancel_directory_search", "{\"requestId\":" + std::to_string(step.id) + "}", step.window));
    for (auto const& reply : f.replies)
        EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(f.state.counter("main")->load(), 9u);
    EXPECT_EQ(f.state.counter("detached-1")->load(), 0u);
    EXPECT_EQ(f.state.counter("detached-2")->load(), 3u);
}

TEST(Dispatcher, BackgroundFailuresStillAnswerWithTheTaskText)
{
    Fixture f;
    // The exception leaves the task unanswered, so the reply has to come from the pool's failure
    // callback.
    ASSERT_TRUE(f.table
                    .bind(background_command("fetch_markdown_image", { arg::text("url") }),
                        [](CommandCall&) -> Result<Json> { throw std::runtime_error("boom"); })
                    .has_value());
    // The app argument is declared but absent from the bodies below, because the host supplies it.
    ASSERT_TRUE(f.table
                    .bind(background_command("lsp_diagnostics", { arg::app(), arg::text("path"), arg::text("text") }),
                        [](CommandCall& call) -> Result<Json> { return Error { "Path is not a file: " + call.args.text("path") }; })
                    .has_value());
    ASSERT_TRUE(f.invoke("fetch_markdown_image", R"({"url":"http://127.0.0.1/x.png"})"));
    auto reply = f.wait_reply(0);
    EXPECT_FALSE(reply.ok);
    // The quotes around boom are escaped once more, as the reply is itself a JSON string.
    EXPECT_NE(reply.json.find("panicked with message \\\"boom\\\""), std::string::npos) << reply.json;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix,
    // including the opening quote.
    EXPECT_EQ(reply.json.rfind("\"task ", 0), 0u) << reply.json;

    ASSERT_TRUE(f.invoke("lsp_diagnostics", R"({"path":"/x","text":""})"));
    EXPECT_EQ(f.wait_reply(1).json, "\"Path is not a file: /x\"");

    // A decoding failure of a background command is answered from its task.
    ASSERT_TRUE(f.invoke("lsp_diagnostics", R"({"text":""})"));
    // The text names the command and the key, so the reply shows which argument was missing
    // although the handler did not run.
    EXPECT_EQ(f.wait_reply(2).json,
        "\"invalid args `path` for command `lsp_diagnostics`: command lsp_diagnostics missing required key path\"");
}

TEST(Dispatcher, DroppedBackgroundTasksAnswerAsCancelled)
{
    Fixture f;
    ASSERT_TRUE(
        f.table.bind(background_command("fetch_markdown_image", { arg::text("url") }), [](CommandCall&) -> Result<Json> { return Json("data:"); })
            .has_value());
    // Shut down before the call, so the task cannot run. The command is still found and the call
    // accepted, and the answer arrives through the failure callback.
    f.pool.shutdown();
    ASSERT_TRUE(f.invoke("fetch_markdown_image", R"({"url":"x"})"));
    auto reply = f.wait_reply(0);
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.json.find("was cancelled"), std::string::npos) << reply.json;
}
