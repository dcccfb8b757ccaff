/*
 * Finds programs, starts them with posix_spawn and makes sure they are collected afterwards. A
 * detached program gets its own session and a background thread that waits for it. Other children
 * lead their own process group and belong to a ChildProcess, whose destructor kills the group,
 * collects the child and closes the pipes. The member `m_reaped` guards all of this: once it is
 * set, the process id may belong to something else and must not be signalled or waited for.
 * `run_probe` puts the pieces together for a short run with a time limit.
 */
#include "Process.h"

#include <base/ErrorText.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>

extern char** environ;

namespace pavix::host {

namespace {

// The descriptor becomes -1, so closing twice does nothing the second time; the clean-up paths
// below rely on that.
void close_descriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The editor's environment with PATH replaced when `path` is set.
std::vector<std::string> child_environment(std::optional<std::string> const& path)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        // The comparison includes the "=", so a variable whose name merely begins with PATH is
        // kept. Dropping the old entry leaves the child with a single PATH.
        if (path && std::strncmp(*entry, "PATH=", 5) == 0)
            continue;
        entries.emplace_back(*entry);
    }
    if (path)
        entries.push_back("PATH=" + *path);
    return entries;
}

// Builds the null-terminated array that posix_spawn expects. It borrows the text of `texts`, which
// must stay alive and unchanged until the spawn is done.
std::vector<char*> pointers(std::vector<std::string> const& texts)
{
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto const& text : texts)
        list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

// Attributes every child gets: an empty signal mask and every signal at its
// default action, whatever the editor blocks or ignores; plus its own
// process group, or its own session for a detached program.
struct SpawnAttributes {
    posix_spawnattr_t value;
    explicit SpawnAttributes(bool own_session)
    {
        posix_spawnattr_init(&value);
        sigset_t empty;
        sigemptyset(&empty);
        posix_spawnattr_setsigmask(&value, &empty);
        sigset_t all;
        sigfillset(&all);
        // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&value, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (own_session) {
            flags |= POSIX_SPAWN_SETSID;
        } else {
            flags |= POSIX_SPAWN_SETPGROUP;
            // Group 0 means a new group whose id is the child's own process id. `kill(-m_pid)`
            // further down depends on this.
            posix_spawnattr_setpgroup(&value, 0);
        }
        posix_spawnattr_setflags(&value, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

// Frees the actions on every way out, including the early returns on errors.
struct FileActions {
    posix_spawn_file_actions_t value;
    FileActions() { posix_spawn_file_actions_init(&value); }
    ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

bool is_executable_file(std::string const& candidate)
{
    struct stat info {};
    // A folder passes the X_OK test when it can be searched, so the file type has to be checked as
    // well.
    return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
}

}

void ignore_broken_pipe_signal()
{
    struct sigaction action {};
    // A write to a pipe without a reader now fails with EPIPE instead of ending the process. This
    // holds for the whole process, while spawned children get the default action back.
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

std::optional<std::string> environment_path()
{
    // Unset and empty are kept apart, because the search treats them differently: unset means the
    // default folders, empty the current folder.
    char const* path = std::getenv("PATH");
    return path ? std::optional<std::string>(path) : std::nullopt;
}

std::optional<std::string> find_on_path_in(std::string const& program, std::optional<std::string> const& path_list)
{
    if (program.empty())
        return std::nullopt;
    // A name with a slash is taken as a path and not searched for.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? std::optional<std::string>(program) : std::nullopt;
    std::string list = path_list ? *path_list : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The end of the list counts as a start too, so the empty entry after the colon in "/a:" is
    // seen and, like other empty entries, means the current folder.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        std::string candidate = folder + "/" + program;
        if (is_executable_file(candidate))
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> find_on_path(std::string const& program)
{
    return find_on_path_in(program, environment_path());
}

// Success means that the program was started; how it ends is not reported.
Result<void> spawn_detached_process(std::vector<std::string> const& argv)
{
    if (argv.empty())
        return Error { io_error_text(IoError::program_not_found()) };
    auto program = find_on_path(argv[0]);
    if (!program)
        return Error { io_error_text(IoError::program_not_found()) };
    // The program sees argv[0] as it was given, while the file that runs is the one found on PATH.
    auto args = pointers(argv);

    FileActions actions;
    posix_spawn_file_actions_addopen(&actions.value, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.value, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions.value, 2, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes(true);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program->c_str(), &actions.value, &attributes.value, args.data(), environ);
    // posix_spawn returns the error number itself, so errno is not used.
    if (rc != 0)
        return Error { io_error_text_from_errno(rc) };
    // Reap the child in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return {};
}

// Starts a child with each standard stream on a pipe or on /dev/null. `options.program` has to be
// a path, as posix_spawn does not search; `options.path` changes only the PATH the child sees.
Result<ChildProcess> spawn_process(SpawnOptions const& options)
{
    // Parent end, child end of each stream that is a pipe.
    int pipes[3][2] = { { -1, -1 }, { -1, -1 }, { -1, -1 } };
    ChildStream const kinds[3] = { options.input, options.output, options.error };
    // Ends that are unset or already closed hold -1, so this can run at any stage of the set-up.
    auto close_pipes = [&] {
        for (auto& pair : pipes) {
            close_descriptor(pair[0]);
            close_descriptor(pair[1]);
        }
    };
    FileActions actions;
    for (int stream = 0; stream < 3; ++stream) {
        if (kinds[stream] == ChildStream::Null) {
            posix_spawn_file_actions_addopen(&actions.value, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
            continue;
        }
        int ends[2];
        // Close-on-exec keeps both ends out of other programs started meanwhile. The copy that
        // dup2 makes onto 0, 1 or 2 does not carry the flag, so the child keeps its streams.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            // Saved first, as closing the pipes may change errno.
            int code = errno;
            close_pipes();
            return Error { io_error_text_from_errno(code) };
        }
        // The child reads standard input from the read end and writes the
        // others to the write end.
        pipes[stream][0] = stream == 0 ? ends[1] : ends[0];
        pipes[stream][1] = stream == 0 ? ends[0] : ends[1];
        posix_spawn_file_actions_adddup2(&actions.value, pipes[stream][1], stream);
    }
    auto args = pointers(options.argv);
    // A named variable, because the pointers made from it must stay valid during the spawn.
    auto environment_entries = child_environment(options.path);
    auto environment = pointers(environment_entries);
    SpawnAttributes attributes(false);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, options.program.c_str(), &actions.value, &attributes.value, args.data(), environment.data());
    // The parent gives up the child's ends. If it kept a write end, reading the output would never
    // reach the end of the file.
    for (auto& pair : pipes)
        close_descriptor(pair[1]);
    if (rc != 0) {
        close_pipes();
        return Error { io_error_text_from_errno(rc) };
    }
    ChildProcess child;
    child.m_pid = pid;
    // Close-on-exec as every pidfd is.
    child.m_exit_watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The pidfd may be -1 where the kernel lacks it, and `wait_until` then sleeps between checks.
    // From here on the object is responsible for ending and collecting the child.
    child.m_reaped = false;
    child.m_input = pipes[0][0];
    child.m_output = pipes[1][0];
    child.m_error = pipes[2][0];
    return child;
}

ChildProcess::~ChildProcess()
{
    // This comes before closing, since the wait inside it still polls the exit descriptor.
    kill_and_reap();
    close_all();
}

// The source is left with no process id and marked as reaped, so its destructor neither signals
// nor closes anything.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_exit_watch(std::exchange(other.m_exit_watch, -1))
    , m_reaped(std::exchange(other.m_reaped, true))
    , m_input(std::exchange(other.m_input, -1))
    , m_output(std::exchange(other.m_output, -1))
    , m_error(std::exchange(other.m_error, -1))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far is ended first, or its process id and descriptors would be lost.
        // This can block for about two seconds.
        kill_and_reap();
        close_all();
        m_pid = std::exchange(other.m_pid, -1);
        m_exit_watch = std::exchange(other.m_exit_watch, -1);
        m_reaped = std::exchange(other.m_reaped, true);
        m_input = std::exchange(other.m_input, -1);
        m_output = std::exchange(other.m_output, -1);
        m_error = std::exchange(other.m_error, -1);
    }
    return *this;
}

int ChildProcess::take_output()
{
    // The caller now has to close this descriptor. The result is -1 when there is no output pipe
    // or it was taken before.
    return std::exchange(m_output, -1);
}

void ChildProcess::close_input()
{
    // The child sees the end of its input once no other copy of this end is open.
    close_descriptor(m_input);
}

void ChildProcess::close_all()
{
    close_descriptor(m_input);
    close_descriptor(m_output);
    close_descriptor(m_error);
    close_descriptor(m_exit_watch);
}

// Gives the raw wait status of a child that has ended. An empty result means the deadline passed,
// the child was collected before or it is no longer ours. A deadline already past still gets one
// check, because the exit is looked at before the clock.
std::optional<int> ChildProcess::wait_until(Clock::time_point deadline)
{
    if (m_reaped || m_pid <= 0)
        return std::nullopt;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        // Seen without reaping first, so the group id cannot be reused while
        // what is left of the group is ended.
        siginfo_t info {};
        int rc = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        // With WNOHANG the call also succeeds when nothing has ended, and `si_pid` then stays 0.
        if (rc == 0 && info.si_pid == m_pid) {
            ::kill(-m_pid, SIGKILL);
            int status = 0;
            // The look above used WNOWAIT, so the child is still there to be collected and this
            // returns without a real wait.
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
            m_reaped = true;
            return status;
        }
        if (rc != 0 && errno != EINTR) {
            // Not our child any more (already reaped elsewhere).
            m_reaped = true;
            return std::nullopt;
        }
        auto now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        if (m_exit_watch >= 0) {
            pollfd watch { m_exit_watch, POLLIN, 0 };
            // Rounded up, so a remaining 0.4 ms waits 1 ms instead of spinning with a timeout of
            // 0.
            int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            ::poll(&watch, 1, timeout);
            // The result of the poll does not matter: the next pass asks waitid and checks the
            // deadline.
            continue;
        }
        // Without a pidfd the pauses are 1, 2, 4, 8, 16 and then 20 ms, each cut to the time left.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Does nothing for a child already collected, so it may be called before the destructor calls it
// again.
void ChildProcess::kill_and_reap()
{
    if (m_reaped || m_pid <= 0)
        return;
    // The group, and the child itself in case it has moved to another group.
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    // This tests whether there is a status, not its value, so an exit status of 0 counts as
    // collected.
    if (wait_until(Clock::now() + std::chrono::seconds(2)))
        return;
    if (m_reaped)
        return;
    // A child in an uninterruptible wait: reap it once it goes.
    pid_t pid = m_pid;
    // The thread takes over the waiting. Marking the child first keeps this object from signalling
    // or waiting for the same id again.
    m_reaped = true;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

// The outcome tells three cases apart: `started` stays unset when the program is not found or
// cannot be spawned, `finished` stays unset when no exit status is obtained, and both are set
// otherwise. Each stream keeps at most `capture_limit` bytes.
ProbeOutcome run_probe(std::string const& program, std::vector<std::string> const& arguments, bool capture,
    std::chrono::milliseconds limit, size_t capture_limit)
{
    ProbeOutcome outcome;
    auto path = find_on_path(program);
    if (!path)
        return outcome;
    SpawnOptions options;
    options.program = *path;
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    if (capture) {
        options.output = ChildStream::Pipe;
        options.error = ChildStream::Pipe;
    }
    // Taken before the spawn, so starting the program counts against the limit.
    auto deadline = Clock::now() + limit;
    auto spawned = spawn_process(options);
    if (spawned.is_error())
        return outcome;
    outcome.started = true;
    ChildProcess child = spawned.release_value();
    if (capture) {
        // Both pipes at once: a child that fills one while this side waits on
        // the other would hang otherwise.
        int fds[2] = { child.output(), child.error() };
        std::string* sinks[2] = { &outcome.output, &outcome.error_output };
        bool open[2] = { true, true };
        char buffer[8192];
        while (open[0] || open[1]) {
            auto now = Clock::now();
            // What was captured so far stays in the outcome, without `finished`.
            if (now >= deadline) {
                child.kill_and_reap();
                return outcome;
            }
            pollfd polls[2];
            nfds_t count = 0;
            int which[2];
            // Only streams still open are polled, and `which` leads back to the stream: with just
            // the error pipe left, `which[0]` is 1.
            for (int i = 0; i < 2; ++i) {
                if (open[i]) {
                    polls[count] = { fds[i], POLLIN, 0 };
                    which[count++] = i;
                }
            }
            int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            int ready = ::poll(polls, count, timeout);
            if (ready < 0 && errno != EINTR)
                break;
            // After a timeout or an interrupted poll nothing is read, and the next pass checks the
            // deadline.
            for (nfds_t k = 0; ready > 0 && k < count; ++k) {
                if (!polls[k].revents)
                    continue;
                int i = which[k];
                ssize_t got = ::read(fds[i], buffer, sizeof buffer);
                if (got > 0) {
                    // The inner minimum keeps the subtraction from going below zero. With a limit
                    // of 10, 8 bytes held and 5 read, 2 are kept. Reading goes on past the limit
                    // and drops the rest, so the child does not block on a full pipe.
                    size_t room = capture_limit - std::min(capture_limit, sinks[i]->size());
                    sinks[i]->append(buffer, std::min(room, static_cast<size_t>(got)));
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    open[i] = false;
                }
            }
        }
    }
    // The end of both pipes does not mean the child has exited, as it may close them and keep
    // running, so the rest of the time limit applies here.
    auto status = child.wait_until(deadline);
    if (!status) {
        child.kill_and_reap();
        return outcome;
    }
    outcome.finished = true;
    // A child ended by a signal has no exit code, so `exit_code` keeps its initial value although
    // `finished` is set.
    if (WIFEXITED(*status))
        outcome.exit_code = WEXITSTATUS(*status);
    return outcome;
}

}
