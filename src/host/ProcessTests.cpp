// Child processes: pipes, a process group of its own, clean signal state,
// time-limited waits and probes, and no process or zombie left behind.
#include "Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace pavix;
using namespace pavix::host;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reads until end of file, which a pipe reports once its last write end is closed, so a descendant
// that still holds the child's output keeps this waiting. A read error ends the loop as well, and
// what came before it is returned.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// argv[0] doubles as the program and is not looked up, so tests pass a full path. Output is a pipe
// in every case, and error output stays on the null device.
ChildProcess start(std::vector<std::string> argv, ChildStream input = ChildStream::Null)
{
    SpawnOptions options;
    // Copied before the next line moves argv away.
    options.program = argv[0];
    options.argv = std::move(argv);
    options.input = input;
    options.output = ChildStream::Pipe;
    auto child = spawn_process(options);
    EXPECT_TRUE(child) << (child ? "" : child.error().message);
    return child.release_value();
}

// The result keeps the tab that follows the colon in /proc status files; strtoull skips it.
std::string status_line(std::string const& status, std::string const& key)
{
    std::istringstream stream(status);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with(key + ":"))
            return line.substr(key.size() + 1);
    }
    return "";
}

// The standard signals (1 to 31) of a SigBlk or SigIgn mask; glibc keeps
// its two internal real-time signals ignored across posix_spawn.
uint64_t standard_signals(std::string const& mask)
{
    // Bit n-1 stands for signal n: SIGPIPE, 13, is 0x1000, and the constant keeps bits 0 to 30.
    return std::strtoull(mask.c_str(), nullptr, 16) & 0x7FFFFFFFu;
}

// A zombie still has its /proc entry, so false means that the process has ended and was reaped
// too.
bool exists(pid_t pid)
{
    return fs::exists("/proc/" + std::to_string(pid));
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/pavix-process-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string script(std::string const& name, std::string const& body) const
    {
        fs::path file = path / name;
        // The temporary stream closes at the end of this statement. Running a file that is still
        // open for writing would fail with ETXTBSY.
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file.string();
    }
};

}

TEST(Process, PipesBothWays)
{
    auto child = start({ "/bin/cat" }, ChildStream::Pipe);
    ASSERT_EQ(::write(child.input(), "hello", 5), 5);
    // cat ends at the end of its input, so without this close cat and read_all would wait for each
    // other for good.
    child.close_input();
    EXPECT_EQ(read_all(child.output()), "hello");
    auto status = child.wait_until(Clock::now() + 5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(Process, ChildStartsWithCleanSignalsInAGroupOfItsOwn)
{
    // The editor ignores SIGPIPE and a thread may block signals; the child
    // must see neither.
    ignore_broken_pipe_signal();
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t previous;
    // A spawned child inherits the mask of the calling thread, so SIGUSR1 is blocked just around
    // the spawn. Signal 10 would show up as 0x200 in SigBlk if it leaked through.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    auto child = start({ "/bin/cat", "/proc/self/status" });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::string status = read_all(child.output());
    EXPECT_EQ(standard_signals(status_line(status, "SigBlk")), 0u) << status_line(status, "SigBlk");
    EXPECT_EQ(standard_signals(status_line(status, "SigIgn")), 0u) << status_line(status, "SigIgn");
    ASSERT_TRUE(child.wait_until(Clock::now() + 5s));

    auto group = start({ "/bin/cat", "/proc/self/stat" });
    std::string stat = read_all(group.output());
    // The name in parentheses may itself hold spaces or parentheses, so parsing starts two
    // characters after the last one: "70 (cat) R 45 70" yields state R, parent 45 and group 70.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, process_group = 0;
    fields >> state >> parent >> process_group;
    // A process that leads its own group has a group id equal to its pid.
    EXPECT_EQ(process_group, group.pid());
    EXPECT_EQ(parent, ::getpid());
}

TEST(Process, DetachedProgramsStartWithCleanSignalsToo)
{
    TempDir dir;
    ignore_broken_pipe_signal();
    fs::path out = dir.path / "status";
    // The status is written under a temporary name and then renamed in the same folder, so the
    // name polled below appears with its whole content.
    std::string script = dir.script("record", "/bin/cat /proc/self/status > '" + out.string() + ".tmp'; /bin/mv '" + out.string() + ".tmp' '" + out.string() + "'");
    ASSERT_TRUE(spawn_detached_process({ script }));
    auto deadline = Clock::now() + 5s;
    while (!fs::exists(out) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    std::ifstream file(out);
    std::string status((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(standard_signals(status_line(status, "SigIgn")), 0u) << status_line(status, "SigIgn");
}

TEST(Process, WaitsAreTimeLimitedAndDroppingKillsTheGroup)
{
    pid_t leader = 0;
    pid_t grandchild = 0;
    {
        // The shell prints the pid of its background sleep and then waits for it, so the group
        // holds two live processes that share the output pipe.
        auto child = start({ "/bin/sh", "-c", "/bin/sleep 100 & echo $!; wait" });
        leader = child.pid();
        std::string line;
        char c;
        // Read byte by byte up to the newline, since read_all would wait the 100 seconds until
        // sleep lets go of the pipe.
        while (::read(child.output(), &c, 1) == 1 && c != '\n')
            line.push_back(c);
        grandchild = std::stoi(line);
        auto started = Clock::now();
        EXPECT_FALSE(child.wait_until(started + 100ms));
        EXPECT_GE(Clock::now() - started, 100ms);
        EXPECT_LT(Clock::now() - started, 1s);
        EXPECT_TRUE(exists(grandchild));
    }
    // Killed and reaped: no zombie of the child, no grandchild.
    EXPECT_FALSE(exists(leader));
    auto deadline = Clock::now() + 2s;
    // The grandchild is not ours to reap: after the shell dies it passes to init or another
    // reaper, which collects it in its own time. State Z therefore counts as killed.
    while (exists(grandchild) && Clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        if (text.find(") Z") != std::string::npos)
            break;
        std::this_thread::sleep_for(10ms);
    }
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    EXPECT_TRUE(text.empty() || text.find(") Z") != std::string::npos) << text;
}

TEST(Process, AChildThatLeftItsGroupIsKilledAsWell)
{
    pid_t pid = 0;
    {
        // The script moves itself into the group of the test program, so a signal sent to the
        // group named after its pid would no longer reach it.
        auto child = start({ "/usr/bin/python3", "-c",
            "import os, sys, time\n"
            "os.setpgid(0, os.getpgid(os.getppid()))\n"
            "sys.stdout.write('moved\\n'); sys.stdout.flush()\n"
            "time.sleep(100)\n" });
        pid = child.pid();
        char buffer[6] {};
        // Waiting for these six bytes makes sure that the move is done before the kill.
        ASSERT_EQ(::read(child.output(), buffer, 6), 6);
        EXPECT_EQ(std::string(buffer, 6), "moved\n");
        EXPECT_EQ(::getpgid(pid), ::getpgrp());
        auto started = Clock::now();
        child.kill_and_reap();
        // The script sleeps for 100 seconds, so a quick return shows that it was killed and not
        // waited out.
        EXPECT_LT(Clock::now() - started, 1s);
    }
    EXPECT_FALSE(exists(pid));
}

TEST(Process, SpawnFailuresGiveTheSystemsText)
{
    SpawnOptions options;
    // A missing program has to come back as an error of the spawn itself, not as a child with a
    // failing exit code.
    options.program = "/nonexistent/program";
    options.argv = { "program" };
    auto missing = spawn_process(options);
    ASSERT_TRUE(missing.is_error());
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

TEST(Process, Probes)
{
    TempDir dir;
    auto outcome = run_probe(dir.script("ok", "echo out; echo err >&2; exit 3"), {}, true, 5s);
    EXPECT_TRUE(outcome.started && outcome.finished);
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_EQ(outcome.output, "out\n");
    EXPECT_EQ(outcome.error_output, "err\n");
    EXPECT_FALSE(run_probe(dir.path / "missing", {}, false, 5s).started);
    EXPECT_FALSE(run_probe("no-such-program-here", {}, false, 5s).started);
    // Arguments pass as they are, never through a shell.
    auto echo = run_probe("/bin/echo", { "$(id)", "a b;c" }, true, 5s);
    EXPECT_EQ(echo.output, "$(id) a b;c\n");

    // Both pipes filled far beyond a pipe's buffer, drained at once.
    auto both = run_probe(dir.script("both", "/usr/bin/head -c 300000 /dev/zero >&2; /usr/bin/head -c 300000 /dev/zero; exit 0"),
        {}, true, 5s);
    // The script fills error output first. A reader that took standard output to its end first
    // would never get there, with the script stuck on a full error pipe.
    EXPECT_EQ(both.exit_code, 0);
    EXPECT_EQ(both.output.size(), 300000u);
    EXPECT_EQ(both.error_output.size(), 300000u);
    auto capped = run_probe(dir.script("capped", "/usr/bin/head -c 300000 /dev/zero; exit 0"), {}, true, 5s, 1000);
    // The cap limits what is kept, not what is read: with reading stopped at 1000 bytes and the
    // pipe held open, head would block and the probe would run into its limit.
    EXPECT_EQ(capped.exit_code, 0);
    EXPECT_EQ(capped.output.size(), 1000u);

    // A probe that never ends is killed at its limit, the group with it.
    for (bool capture : { true, false }) {
        auto started = Clock::now();
        // The background sleep inherits the probe's streams too, so killing the shell alone would
        // leave a process, and with capture an open pipe, for 100 seconds.
        auto endless = run_probe(dir.script("endless", "/bin/sleep 100 & /bin/sleep 100"), {}, capture, 300ms);
        auto took = Clock::now() - started;
        EXPECT_TRUE(endless.started);
        EXPECT_FALSE(endless.finished);
        EXPECT_FALSE(endless.exit_code);
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 3s);
    }
}

TEST(Process, FindOnPath)
{
    TempDir dir;
    std::string program = dir.script("tool", "exit 0");
    // A folder usually carries execute permission, so it could pass for a program by its mode. The
    // search must skip it and go on to the next PATH entry.
    fs::create_directories(dir.path / "folder/tool");
    EXPECT_EQ(find_on_path_in("tool", dir.path.string()), program);
    EXPECT_EQ(find_on_path_in("tool", (dir.path / "folder").string() + ":" + dir.path.string()), program);
    EXPECT_EQ(find_on_path_in("tool", "/nonexistent"), std::nullopt);
    EXPECT_EQ(find_on_path_in("", dir.path.string()), std::nullopt);
    // Created without execute permission, so the name matches but the file is no program.
    std::ofstream(dir.path / "plain") << "x";
    EXPECT_EQ(find_on_path_in("plain", dir.path.string()), std::nullopt);
}
