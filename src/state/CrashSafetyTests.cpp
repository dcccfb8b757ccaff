// Session saves killed at random moments leave a whole session behind: the
// one before the interrupted save or the one after it, never a mix.
#include "StateTestSupport.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

using namespace pavix;
using namespace pavix::state_testing;

namespace {

// pavix-ipc with pipes of our own, so it can be killed at any moment.
struct KillableIpc {
    pid_t pid { -1 };
    int input { -1 };
    int output { -1 };

    explicit KillableIpc(std::map<std::string, std::string> const& overrides)
    {
        // A map, so that an override replaces the inherited value instead of adding a second entry
        // with the same name.
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            if (auto eq = text.find('='); eq != std::string::npos)
                merged[text.substr(0, eq)] = text.substr(eq + 1);
        }
        for (auto const& [key, value] : overrides)
            merged[key] = value;
        std::vector<std::string> strings;
        for (auto const& [key, value] : merged)
            strings.push_back(key + "=" + value);
        // These pointers lead into the strings above, so that vector must be complete before the
        // first is taken and stay unchanged until the spawn.
        std::vector<char*> envp;
        for (auto& text : strings)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        int in_pipe[2];
        int out_pipe[2];
        // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(::pipe(in_pipe), 0);
        EXPECT_EQ(::pipe(out_pipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        // The child must not keep the write end of its own input, or it would not see the end of
        // input when the test closes its side.
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
        posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
        std::string program = IpcClient::executable();
        char* argv[] = { program.data(), nullptr };
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        // The child's ends were closed just above. If this process kept the output's write end,
        // the read loop in kill_and_collect would wait forever.
        input = in_pipe[1];
        output = out_pipe[0];
    }

    // Kills the process and gives everything it printed.
    std::string kill_and_collect()
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(input);
        std::string printed;
        char buffer[4096];
        ssize_t got;
        // Answers printed before the kill are still in the pipe. With the writer dead, read
        // returns 0 once they are drained.
        while ((got = ::read(output, buffer, sizeof buffer)) > 0)
            printed.append(buffer, static_cast<size_t>(got));
        ::close(output);
        return printed;
    }
};

// Whether the process has a file of the session folder open: it is writing
// a content file or the manifest.
bool writes_into(pid_t pid, fs::path const& folder)
{
    std::error_code error;
    fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // The entries are links to the open files. A descriptor closed since the listing gives an
    // error and is passed over, and a listing that cannot be opened has no entries, so the answer
    // is false.
    for (auto const& entry : fs::directory_iterator(fds, error)) {
        auto target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with(folder.string()))
            return true;
    }
    return false;
}

bool write_all(int fd, std::string const& bytes)
{
    // write may take fewer bytes than offered, so the rest is sent in turn. False means the
    // request may have gone out only in part.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Both tabs change with each version, texts and entries alike, so a store
// that mixed two saves shows it.
std::string save_request(uint64_t version, std::string const& filler)
{
    std::string v = std::to_string(version);
    Json big = Json::object();
    big.set("id", "big");
    big.set("title", "big " + v);
    big.set("text", "version " + v + "\n" + filler);
    big.set("savedText", "saved " + v);
    Json small = Json::object();
    small.set("id", "small");
    small.set("title", "small " + v);
    small.set("text", "small " + v);
    Json args = Json::object();
    args.set("paths", Json::array());
    args.set("activePath", Json());
    args.set("tabs", Json(Json::Array { big, small }));
    args.set("tabOrder", Json(Json::Array { Json("big"), Json("small") }));
    args.set("activeTabId", "small");
    Json request = Json::object();
    // The version doubles as the request id, so an answer tells which version was saved.
    request.set("id", version);
    request.set("cmd", "save_open_file_session");
    request.set("args", std::move(args));
    return request.dump() + "\n";
}

// The version the restored session holds, or a description of what is wrong.
std::variant<uint64_t, std::string> restored_version(StateHome const& home, std::string const& filler)
{
    // A new process reads the store, as the next start after a crash would.
    auto client = home.client();
    auto reply = client.call("saved_app_state");
    if (!reply.ok)
        return "saved_app_state failed: " + reply.error();
    auto const& tabs = reply.value.get("sessionTabs")->as_array();
    if (tabs.size() != 2)
        return "restored " + std::to_string(tabs.size()) + " tabs";
    std::string title = tabs[0].get("title")->as_string();
    if (!title.starts_with("big "))
        return "first tab titled " + title;
    // The first title names the version and the other fields must agree with it: "big 12" gives
    // 12, so the texts have to be version 12 and small 12, and the saved text saved 12.
    std::string v = title.substr(4);
    bool whole = tabs[0].get("text")->as_string() == "version " + v + "\n" + filler && tabs[0].get("savedText")->as_string() == "saved " + v
        && tabs[1].get("title")->as_string() == "small " + v && tabs[1].get("text")->as_string() == "small " + v
        && reply.value.get("activeTabId")->dump() == "\"small\"";
    if (!whole)
        return "version " + v + " restored with parts of another";
    return static_cast<uint64_t>(std::stoull(v));
}

}

// Each round starts the program on the same home, floods it with saves, kills it, and checks what
// a new process restores. The result becomes the starting point of the next round.
TEST(CrashSafety, KilledSessionSavesLeaveTheSessionBeforeOrAfter)
{
    // Writing to a killed process raises SIGPIPE, which would end the test; ignored, it makes
    // write fail instead, and that is how the writer thread stops.
    std::signal(SIGPIPE, SIG_IGN);
    StateHome home;
    std::string filler;
    // At least 4 MiB of text makes a save take long enough for a kill to land inside it.
    for (int line = 0; filler.size() < (4u << 20); ++line)
        filler += "line " + std::to_string(line) + " of a long unsaved document\n";

    {
        KillableIpc first(home.environment);
        // Version 0 is saved without a kill, so the first round has a session to fall back on.
        // Closing the input lets the program finish, and waitpid waits for that.
        ASSERT_TRUE(write_all(first.input, save_request(0, filler)));
        ::close(first.input);
        first.input = -1;
        int status = 0;
        ::waitpid(first.pid, &status, 0);
        first.pid = -1;
        ::close(first.output);
    }
    auto initial = restored_version(home, filler);
    ASSERT_TRUE(std::holds_alternative<uint64_t>(initial)) << std::get<std::string>(initial);

    auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_ms(0, 300);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    // Names the seed in a failure, so the delays can be drawn again, though the timing of the
    // processes still varies.
    SCOPED_TRACE("seed " + std::to_string(seed));

    uint64_t stored = 0;
    uint64_t next = 1;
    for (int round = 0; round < 20; ++round) {
        KillableIpc ipc(home.environment);
        std::atomic<uint64_t> last_sent { 0 };
        std::thread writer([&, start = next] {
            for (uint64_t version = start;; ++version) {
                // Set before the write, so a request cut off halfway counts as sent and its number
                // is not used again in the next round.
                last_sent = version;
                if (!write_all(ipc.input, save_request(version, filler)))
                    return;
            }
        });
        // A random moment, mostly while a file of the store is being
        // written, flushed or renamed, where an unsafe write would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Polls without a pause, as a file may be open only briefly. After three seconds the kill
        // goes ahead anyway.
        while (!writes_into(ipc.pid, home.session()) && std::chrono::steady_clock::now() < give_up) { }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        std::string printed = ipc.kill_and_collect();
        writer.join();

        // The newest save the program answered; the one after it may have
        // been done without its answer reaching us.
        uint64_t answered = stored;
        bool any_answer = false;
        size_t start = 0;
        while (start < printed.size()) {
            size_t end = printed.find('\n', start);
            // A last line without its line feed was cut off by the kill and does not count as an
            // answer.
            if (end == std::string::npos)
                break;
            auto line = json_parse(std::string_view(printed).substr(start, end - start)).release_value();
            ASSERT_TRUE(line.get("ok")) << line.dump();
            answered = line.get("id")->as_u64();
            any_answer = true;
            start = end + 1;
        }
        // If 7 was the last answer, the store may hold 7 or 8. Without an answer it holds what the
        // last round left or the first version sent in this one, which need not be neighbours: 8
        // may be stored while this round begins at 10.
        uint64_t after = any_answer ? answered + 1 : next;

        auto version = restored_version(home, filler);
        ASSERT_TRUE(std::holds_alternative<uint64_t>(version)) << "round " << round << ": " << std::get<std::string>(version);
        uint64_t found = std::get<uint64_t>(version);
        EXPECT_TRUE(found == answered || found == after) << "round " << round << ": found " << found << ", answered " << answered;
        // Takes what was found, not what was answered, since an unanswered save may have been
        // completed.
        stored = found;
        next = last_sent + 1;
    }
}
