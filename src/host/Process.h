#pragma once

#include <base/Result.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pavix::host {

// Every child process of the back end starts here: no shell, an empty signal
// mask and default signal dispositions (SIGPIPE included), descriptors of the
// editor closed (pipes are close-on-exec).

// Writing to a pipe whose reader has gone then fails with EPIPE instead of
// ending the process; children still start with SIGPIPE at its default.
void ignore_broken_pipe_signal();

// Starts argv[0] (looked up on PATH when it has no slash) with the given
// arguments, no shell, standard streams on /dev/null, and does not wait.
Result<void> spawn_detached_process(std::vector<std::string> const& argv);

// The absolute path of a program found on PATH, or none.
std::optional<std::string> find_on_path(std::string const& program);
// The same on the given PATH value (none: the default folder list).
std::optional<std::string> find_on_path_in(std::string const& program, std::optional<std::string> const& path_list);

// The editor's PATH, or none when it has none.
std::optional<std::string> environment_path();

enum class ChildStream {
    Null,
    Pipe,
};

struct SpawnOptions {
    // The program to execute: a path used as it is (never looked up).
    std::string program;
    // argv, argv[0] included.
    std::vector<std::string> argv;
    ChildStream input { ChildStream::Null };
    ChildStream output { ChildStream::Null };
    ChildStream error { ChildStream::Null };
    // Replaces PATH in the inherited environment when set.
    std::optional<std::string> path;
};

using Clock = std::chrono::steady_clock;

// A started child in a process group of its own. Dropping it kills the whole
// group and reaps the child, so no path leaves a process or a zombie behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    pid_t pid() const { return m_pid; }
    // The parent's ends of the pipes asked for, else -1. Owned by the child
    // object until taken.
    int input() const { return m_input; }
    int output() const { return m_output; }
    int error() const { return m_error; }
    int take_output();
    void close_input();

    // The exit status (as waitpid gives it) once the child has ended by the
    // deadline, else none. The child is reaped when it has ended.
    std::optional<int> wait_until(Clock::time_point deadline);
    // SIGKILL to the whole group, then the child is reaped.
    void kill_and_reap();

private:
    friend Result<ChildProcess> spawn_process(SpawnOptions const& options);
    void close_all();

    pid_t m_pid { -1 };
    // Readable once the child has ended; -1 where the kernel has none.
    int m_exit_watch { -1 };
    bool m_reaped { true };
    int m_input { -1 };
    int m_output { -1 };
    int m_error { -1 };
};

// Starts a child as `options` say; the system's error text when it cannot.
Result<ChildProcess> spawn_process(SpawnOptions const& options);

struct ProbeOutcome {
    bool started { false };
    // It ended within the limit.
    bool finished { false };
    // The exit code when the child exited by the limit; none when it could
    // not start, was killed by a signal or outlived the limit (then killed).
    std::optional<int> exit_code;
    std::string output;
    std::string error_output;
};

// Runs a program for a short question (its version, whether it starts) and
// waits at most `limit` for it; output that a probe captures is drained from
// both pipes at once, at most `capture_limit` bytes of each kept.
ProbeOutcome run_probe(std::string const& program, std::vector<std::string> const& arguments, bool capture,
    std::chrono::milliseconds limit, size_t capture_limit = 1 << 20);

inline constexpr std::chrono::milliseconds PROBE_TIME_LIMIT { 5000 };

}
