#pragma once

#include <base/Json.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pavix::testing {

// Runs pavix-ipc as a child process and talks to it line by line. Every
// back-end test that drives real commands goes through this.
class IpcClient {
public:
    // `environment` entries replace or add variables (HOME, XDG_DATA_HOME, ...).
    explicit IpcClient(std::map<std::string, std::string> environment = {}, std::vector<std::string> arguments = {});
    ~IpcClient();
    IpcClient(IpcClient const&) = delete;
    IpcClient& operator=(IpcClient const&) = delete;

    struct Reply {
        bool ok { false };
        Json value;  // the result, or the error text as a string
        std::string error() const { return value.is_string() ? value.as_string() : value.dump(); }
    };

    // Sends a request and waits for its reply (other lines are kept).
    Reply call(std::string const& command, Json const& args = Json::object(), std::string const& window = "main");
    // Sends without waiting; returns the id.
    uint64_t send(std::string const& command, Json const& args = Json::object(), std::string const& window = "main");
    Reply wait_reply(uint64_t id, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Sends a raw line (control lines, malformed requests).
    void send_line(std::string const& line);

    // Lines other than replies (events, window operations, dialogs), in order.
    std::vector<Json> const& other_lines() const { return m_other; }
    // The argument lists of the programs the back end started (or recorded), in order.
    std::vector<Json> spawned() const;
    // Reads until a line satisfying `predicate` arrives among the others.
    std::optional<Json> wait_line(bool (*predicate)(Json const&), std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Closes standard input and waits for the process; its exit status.
    int finish();

    static std::string executable();
    // The process id of the running pavix-ipc.
    pid_t pid() const { return m_pid; }

private:
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    void absorb(std::string const& line);

    pid_t m_pid { -1 };
    int m_stdin { -1 };
    int m_stdout { -1 };
    std::string m_buffer;
    uint64_t m_next_id { 1 };
    std::map<uint64_t, Reply> m_replies;
    std::vector<Json> m_other;
};

}
