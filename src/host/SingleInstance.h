#pragma once

#include <base/Result.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pavix::host {

// What a second launch hands to the running instance.
struct Handover {
    std::vector<std::string> arguments;
    std::string working_folder;
};

inline constexpr size_t HANDOVER_MAX_BYTES = 1 << 20;
inline constexpr size_t HANDOVER_MAX_ARGUMENTS = 4096;

// The wire form: "PVX1", the argument count, the working folder and each
// argument, every text as a 32-bit length and its bytes (lengths in
// little-endian order). Bytes are kept as they are: an argument need not be
// UTF-8.
std::string encode_handover(Handover const& handover);
Result<Handover> decode_handover(std::string_view bytes);

// The per-user folder that holds the lock and the socket:
// $XDG_RUNTIME_DIR/<identifier> when the runtime folder is usable, else
// /tmp/<identifier>-<uid>. It is created 0700; an existing one must be a real
// folder (not a link) owned by this user, and is narrowed to 0700.
Result<std::filesystem::path> instance_folder(std::string const& identifier);
Result<void> ensure_private_folder(std::filesystem::path const& folder);

// One instance per user: the first launch takes the lock and listens on a
// Unix socket; a later launch sends its arguments there and ends. Peers of
// another user are refused, and a message is capped in size.
class SingleInstance {
public:
    using Handler = std::function<void(Handover)>;

    enum class Role {
        Primary,
        HandedOver,
    };

    // Takes the lock in `folder` and listens, or hands `handover` to the
    // instance that holds it. The error says why neither worked.
    static Result<Role> start(std::filesystem::path const& folder, Handover const& handover, std::unique_ptr<SingleInstance>& primary);

    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    // Handovers arrive on a thread of the instance; they are kept until a
    // handler is set, then passed to it in arrival order.
    void set_handler(Handler handler);

    std::filesystem::path const& socket_path() const { return m_socket_path; }

private:
    SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path, int wake_fd_read, int wake_fd_write);
    void accept_loop();
    void deliver(Handover handover);

    int m_lock_fd { -1 };
    int m_listen_fd { -1 };
    int m_wake_read { -1 };
    int m_wake_write { -1 };
    std::filesystem::path m_socket_path;
    std::thread m_thread;
    std::mutex m_mutex;
    Handler m_handler;
    std::deque<Handover> m_pending;
};

// Sends a handover to the socket and waits for the acknowledgement.
Result<void> send_handover(std::filesystem::path const& socket_path, Handover const& handover);

}
