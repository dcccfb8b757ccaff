/*
 * Runs the IPC program as a child process and talks to it over its standard input and output, one
 * JSON value per line. Each request gets a number, and incoming lines are sorted into replies,
 * kept by that number, and all other lines, kept in order of arrival. Reading happens just while a
 * caller waits, and whatever arrives meanwhile is stored for later calls, so replies may be
 * collected in any order. A client ends through finish, which lets the child run to its end, or
 * through the destructor, which kills it.
 */
#include "IpcClient.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pavix::testing {

// The fallback is a bare name, and posix_spawn does not search PATH, so it then means a file in
// the current folder.
std::string IpcClient::executable()
{
    char const* path = std::getenv("PAVIX_IPC");
    return path ? path : "pavix-ipc";
}

IpcClient::IpcClient(std::map<std::string, std::string> environment, std::vector<std::string> arguments)
{
    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec, so that a client started later does not hold this
    // one's standard input open (its finish would wait for ever).
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Holds for the whole test process. Writing to a child that has gone then fails with an error,
    // which send_line turns into an exception, instead of ending the tests.
    signal(SIGPIPE, SIG_IGN);

    // Starts from this process's environment, and the caller's entries replace those of the same
    // name. The split is at the first equals sign: "A=b=c" gives the name A and the value "b=c".
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto eq = text.find('=');
        if (eq != std::string::npos)
            merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (auto& [key, value] : environment)
        merged[key] = value;
    std::vector<std::string> env_strings;
    for (auto& [key, value] : merged)
        env_strings.push_back(key + "=" + value);
    // Pointers are taken after env_strings is complete, since a growing vector moves its strings
    // and would leave earlier pointers stale. The argument list below is built in the same way.
    std::vector<char*> envp;
    for (auto& text : env_strings)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::string program = executable();
    std::vector<std::string> argv_strings { program };
    for (auto& argument : arguments)
        argv_strings.push_back(argument);
    std::vector<char*> argv;
    for (auto& text : argv_strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0 and 1 do not inherit close-on-exec, so they stay open in the child while the
    // original pipe ends are closed.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    // Started as a desktop launcher starts it: SIGPIPE at its default action,
    // whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal set takes effect just with this flag. Without it the child would inherit the
    // ignored SIGPIPE set above, because ignored signals stay ignored across exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here in the parent. If the write end stayed open, read_line
    // would never see the end of the output after the child exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    m_stdin = in_pipe[1];
    m_stdout = out_pipe[0];
}

// For a client that was not finished, SIGKILL ends even a stuck child, and waitpid collects it.
// After finish just the output pipe is left to close.
IpcClient::~IpcClient()
{
    if (m_pid > 0) {
        if (m_stdin >= 0)
            close(m_stdin);
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_stdout >= 0)
        close(m_stdout);
}

// A write may take just a part of the text. If 65536 of 100000 bytes are taken, the next round
// starts there and offers the remaining 34464.
void IpcClient::send_line(std::string const& line)
{
    std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(m_stdin, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("write to pavix-ipc failed");
        }
        written += static_cast<size_t>(n);
    }
}

// Returns without waiting, so several requests can be under way at once. The number returned is
// what wait_reply needs.
uint64_t IpcClient::send(std::string const& command, Json const& args, std::string const& window)
{
    uint64_t id = m_next_id++;
    Json request = Json::object();
    request.set("id", id);
    request.set("window", window);
    request.set("cmd", command);
    request.set("args", args);
    send_line(request.dump());
    return id;
}

IpcClient::Reply IpcClient::call(std::string const& command, Json const& args, std::string const& window)
{
    return wait_reply(send(command, args, window));
}

// A complete line already in the buffer is returned even when the timeout is zero or negative. No
// value can mean that time ran out or that the output ended; a last piece without a line feed
// stays in the buffer.
std::optional<std::string> IpcClient::read_line(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fd { m_stdout, POLLIN, 0 };
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        // After a timeout or an interrupted poll the loop works out the remaining time again, and
        // that check ends the wait.
        if (ready <= 0)
            continue;
        char chunk[65536];
        ssize_t n = read(m_stdout, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

void IpcClient::absorb(std::string const& line)
{
    auto parsed = json_parse(line, { 0 });
    if (parsed.is_error())
        throw std::runtime_error("pavix-ipc printed a line that is not JSON: " + line);
    Json value = parsed.release_value();
    Json const* id = value.get("id");
    Json const* ok = value.get("ok");
    Json const* err = value.get("err");
    // An id alone does not make a reply; ok or err has to be there as well, otherwise the line
    // joins m_other. If both are present, ok wins.
    if (id && id->kind() == Json::Kind::PosInt && (ok || err)) {
        m_replies[id->as_u64()] = Reply { ok != nullptr, ok ? *ok : *err };
        return;
    }
    m_other.push_back(std::move(value));
}

// Checks the stored replies first, as this one may have arrived during another wait. The reply is
// taken out of the store, so each id can be waited for once.
IpcClient::Reply IpcClient::wait_reply(uint64_t id, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto it = m_replies.find(id);
        if (it != m_replies.end()) {
            Reply reply = std::move(it->second);
            m_replies.erase(it);
            return reply;
        }
        // Recomputed for each line, so a steady stream of other lines cannot stretch the wait
        // beyond the timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto line = read_line(left);
        if (!line)
            throw std::runtime_error("no reply from pavix-ipc for request " + std::to_string(id));
        absorb(*line);
    }
}

// Searches from the first stored line and removes nothing, so a second call with the same
// predicate returns the same line again. The index lets each line be tested once per call, while
// replies read on the way are stored for wait_reply.
std::optional<Json> IpcClient::wait_line(bool (*predicate)(Json const&), std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t checked = 0;
    for (;;) {
        for (; checked < m_other.size(); ++checked) {
            if (predicate(m_other[checked]))
                return m_other[checked];
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto line = read_line(left);
        if (!line)
            return std::nullopt;
        absorb(*line);
    }
}

// Closing the input tells the child that no more requests will come. The 30 seconds apply to each
// line, not to the whole drain. To be called once, since the process number is cleared at the end;
// gives -1 when a signal ended the child.
int IpcClient::finish()
{
    if (m_stdin >= 0) {
        close(m_stdin);
        m_stdin = -1;
    }
    // Drain the rest of the output so the child never blocks on a full pipe.
    while (auto line = read_line(std::chrono::seconds(30)))
        absorb(*line);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Keeps the destructor from signalling a number that the system may have given to another
    // process.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sees just the lines read so far, so it is complete only after finish has drained the output.
std::vector<Json> IpcClient::spawned() const
{
    std::vector<Json> out;
    for (auto const& line : m_other)
        if (auto const* argv = line.get("spawn"))
            out.push_back(*argv);
    return out;
}

}
