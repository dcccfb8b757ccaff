/*
 * Keeps one running instance per folder and passes the arguments of later launches to it. A file
 * lock decides who is primary: start() either takes it and opens a Unix socket, or sends a
 * length-prefixed message to the holder and waits for a one-byte acknowledgement. In the primary,
 * a thread accepts connections one at a time, decodes each message and hands it to deliver(),
 * which calls the handler or queues the handover until set_handler() supplies one. The destructor
 * stops that thread before it releases the socket and the lock.
 */
#include "SingleInstance.h"

#include <base/ErrorText.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pavix::host {

namespace {

constexpr std::string_view MAGIC = "PVX1";
constexpr char ACK = 'k';
constexpr auto PEER_TIMEOUT = std::chrono::seconds(5);
// Longer than one peer timeout, so a launch can try again after an instance that was slow to
// answer.
constexpr auto CONNECT_PATIENCE = std::chrono::seconds(10);

// Lowest byte first on every machine: 300 is written as 2C 01 00 00.
void put_u32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool get_u32(std::string_view& in, uint32_t& value)
{
    if (in.size() < 4)
        return false;
    value = 0;
    // Without the step through unsigned char, a byte above 0x7F could be sign-extended and set all
    // the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

// The length is checked against the bytes that remain before anything is copied. On failure the
// view may already have moved past the length, so callers give up on the whole message.
bool get_text(std::string_view& in, std::string& text)
{
    uint32_t length = 0;
    if (!get_u32(in, length) || length > in.size())
        return false;
    text.assign(in.substr(0, length));
    in.remove_prefix(length);
    return true;
}

Error system_error(std::string const& what)
{
    return Error { what + ": " + io_error_text_from_errno(errno) };
}

// The limit holds for each single read or send. A timed-out call returns an error, which
// read_exactly and write_all report as false, so a silent peer cannot hold the accept loop for
// good.
void set_timeouts(int fd)
{
    timeval timeout {};
    timeout.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(PEER_TIMEOUT).count();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The kernel records these credentials for the connection, so the other end does not state them
// itself.
bool peer_is_this_user(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == getuid();
}

bool read_exactly(int fd, char* data, size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the peer closed before all the bytes came, which is a failure here like
        // an error or a timeout.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

Result<sockaddr_un> socket_address(std::filesystem::path const& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto text = path.string();
    // The terminating null has to fit as well, so on Linux, where sun_path has 108 bytes, the
    // longest path is 107.
    if (text.size() >= sizeof address.sun_path)
        return Error { "single-instance socket path is too long: " + text };
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

}

// The leading length does not count itself. Folder "/a" with the one argument "x" gives a payload
// of 4 + 4 + 4 + 2 + 4 + 1 = 19 bytes and a message of 23.
std::string encode_handover(Handover const& handover)
{
    std::string payload(MAGIC);
    put_u32(payload, static_cast<uint32_t>(handover.arguments.size()));
    put_u32(payload, static_cast<uint32_t>(handover.working_folder.size()));
    payload += handover.working_folder;
    for (auto const& argument : handover.arguments) {
        put_u32(payload, static_cast<uint32_t>(argument.size()));
        payload += argument;
    }
    std::string message;
    put_u32(message, static_cast<uint32_t>(payload.size()));
    return message + payload;
}

Result<Handover> decode_handover(std::string_view bytes)
{
    Error malformed { "malformed single-instance message" };
    uint32_t total = 0;
    // get_u32 has removed the prefix by now, so the length must match exactly what is left.
    if (!get_u32(bytes, total) || total != bytes.size() || total > HANDOVER_MAX_BYTES)
        return malformed;
    if (bytes.substr(0, MAGIC.size()) != MAGIC)
        return malformed;
    bytes.remove_prefix(MAGIC.size());
    uint32_t count = 0;
    if (!get_u32(bytes, count) || count > HANDOVER_MAX_ARGUMENTS)
        return malformed;
    Handover handover;
    if (!get_text(bytes, handover.working_folder))
        return malformed;
    for (uint32_t i = 0; i < count; ++i) {
        std::string argument;
        if (!get_text(bytes, argument))
            return malformed;
        handover.arguments.push_back(std::move(argument));
    }
    // Bytes after the last argument mean that the counts and the content disagree.
    if (!bytes.empty())
        return malformed;
    return handover;
}

Result<void> ensure_private_folder(std::filesystem::path const& folder)
{
    // An existing entry is accepted here and then has to pass the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error("cannot create " + folder.string());
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR
    // test even when it points to a folder.
    if (::lstat(folder.c_str(), &info) != 0)
        return system_error("cannot examine " + folder.string());
    if (!S_ISDIR(info.st_mode))
        return Error { folder.string() + " is not a folder" };
    if (info.st_uid != getuid())
        return Error { folder.string() + " belongs to another user" };
    // Narrows a folder that existed with wider permissions, and restores owner bits that the umask
    // took from a new one.
    if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return system_error("cannot restrict " + folder.string());
    return {};
}

// The runtime folder is used when it is an absolute path to a real folder of this user, otherwise
// /tmp. The user id in the /tmp name keeps users apart: "app" for uid 1000 gives /tmp/app-1000. If
// the subfolder cannot be prepared, the error is returned and the other place is not tried.
Result<std::filesystem::path> instance_folder(std::string const& identifier)
{
    if (char const* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat info {};
        if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()) {
            auto folder = std::filesystem::path(runtime) / identifier;
            TRY(ensure_private_folder(folder));
            return folder;
        }
    }
    auto folder = std::filesystem::path("/tmp") / (identifier + "-" + std::to_string(getuid()));
    TRY(ensure_private_folder(folder));
    return folder;
}

Result<void> send_handover(std::filesystem::path const& socket_path, Handover const& handover)
{
    auto message = encode_handover(handover);
    // The limit applies to the payload, as in decode_handover, so the four prefix bytes are taken
    // off.
    if (message.size() - 4 > HANDOVER_MAX_BYTES)
        return Error { "the launch arguments are too long to hand over" };
    auto address = TRY(socket_address(socket_path));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return system_error("cannot create a socket");
    auto close_fd = [&] { ::close(fd); };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Built before the descriptor is closed, since close may overwrite errno.
        auto error = system_error("cannot reach the running instance");
        close_fd();
        return error;
    }
    set_timeouts(fd);
    if (!peer_is_this_user(fd)) {
        close_fd();
        return Error { "the running instance belongs to another user" };
    }
    char ack = 0;
    // The acknowledgement is sent after decoding, so success means the other instance has a valid
    // handover, not that its handler has run.
    bool ok = write_all(fd, message) && read_exactly(fd, &ack, 1) && ack == ACK;
    close_fd();
    if (!ok)
        return Error { "the running instance did not take the launch arguments" };
    return {};
}

Result<SingleInstance::Role> SingleInstance::start(std::filesystem::path const& folder, Handover const& handover, std::unique_ptr<SingleInstance>& primary)
{
    auto lock_path = folder / "instance.lock";
    auto socket_path = folder / "instance.sock";
    // The lock on this file marks a running instance, not the file's existence. The kernel drops
    // the lock when the holder's descriptor goes, also after a crash, so the file can stay behind.
    int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd < 0)
        return system_error("cannot open " + lock_path.string());

    // Another launch holds the lock: hand over to it. It may still be setting
    // up its socket, or be ending, in which case the lock comes free.
    auto deadline = std::chrono::steady_clock::now() + CONNECT_PATIENCE;
    while (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close could change errno before the message is built.
        int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(lock_fd);
            return Error { "cannot lock " + lock_path.string() + ": " + io_error_text_from_errno(error) };
        }
        auto sent = send_handover(socket_path, handover);
        if (sent.has_value()) {
            ::close(lock_fd);
            return Role::HandedOver;
        }
        // Past the deadline the last handover error is reported, which says more than that the
        // lock is taken.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(lock_fd);
            return sent.release_error();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The lock is ours: whatever socket is left belongs to an instance that ended.
    struct stat info {};
    // A crashed instance leaves its socket file, and bind fails on a path that exists. Removing it
    // is right only while we hold the lock; anything but a socket is left alone.
    if (::lstat(socket_path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            ::close(lock_fd);
            return Error { socket_path.string() + " is not a socket" };
        }
        ::unlink(socket_path.c_str());
    }
    auto address = socket_address(socket_path);
    if (address.is_error()) {
        ::close(lock_fd);
        return address.release_error();
    }
    int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is narrowed before listen, and until listen connections are refused, so none gets
    // in under wider permissions.
    if (listen_fd < 0 || ::bind(listen_fd, reinterpret_cast<sockaddr*>(&address.value()), sizeof(sockaddr_un)) != 0
        || ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listen_fd, 16) != 0) {
        auto error = system_error("cannot listen on " + socket_path.string());
        if (listen_fd >= 0)
            ::close(listen_fd);
        ::close(lock_fd);
        return error;
    }
    // The accept loop polls without a time limit; a byte in this pipe is how the destructor wakes
    // it.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        auto error = system_error("cannot create a pipe");
        ::close(listen_fd);
        ::unlink(socket_path.c_str());
        ::close(lock_fd);
        return error;
    }
    // From here the object owns the descriptors and the socket file, and its thread is already
    // running.
    primary.reset(new SingleInstance(lock_fd, listen_fd, socket_path, wake[0], wake[1]));
    return Role::Primary;
}

SingleInstance::SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path, int wake_read, int wake_write)
    : m_lock_fd(lock_fd)
    , m_listen_fd(listen_fd)
    , m_wake_read(wake_read)
    , m_wake_write(wake_write)
    , m_socket_path(std::move(socket_path))
{
    // Started in the body, once the descriptors that the loop uses are set.
    m_thread = std::thread([this] { accept_loop(); });
}

// The thread is joined before its descriptors close, so it cannot poll a closed or reused number.
// The lock goes last: while it is held no new instance can bind, so the unlink cannot remove a
// successor's socket.
SingleInstance::~SingleInstance()
{
    char byte = 0;
    (void)!::write(m_wake_write, &byte, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::unlink(m_socket_path.c_str());
    ::close(m_listen_fd);
    ::close(m_wake_read);
    ::close(m_wake_write);
    ::close(m_lock_fd);
}

void SingleInstance::accept_loop()
{
    for (;;) {
        pollfd fds[2] = { { m_listen_fd, POLLIN, 0 }, { m_wake_read, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the socket, so stopping wins over waiting connections. Such a launch sees
        // its handover fail and tries again until the lock comes free.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        set_timeouts(fd);
        std::optional<Handover> received;
        if (peer_is_this_user(fd)) {
            char header[4];
            if (read_exactly(fd, header, 4)) {
                std::string_view header_view(header, 4);
                uint32_t length = 0;
                get_u32(header_view, length);
                // Checked before the resize, so a wrong length cannot ask for up to 4 GiB of
                // memory.
                if (length <= HANDOVER_MAX_BYTES) {
                    std::string message(header, 4);
                    message.resize(4 + length);
                    if (read_exactly(fd, message.data() + 4, length)) {
                        auto decoded = decode_handover(message);
                        if (decoded.has_value())
                            received = decoded.release_value();
                    }
                }
            }
        }
        // Acknowledged and closed before delivery, so the other launch need not wait for the
        // handler. A message that failed to decode gets no acknowledgement, and its sender sees an
        // error.
        if (received) {
            char ack = ACK;
            (void)write_all(fd, std::string_view(&ack, 1));
        }
        ::close(fd);
        if (received)
            deliver(std::move(*received));
    }
}

// Runs on the accept thread with the mutex held, so a slow handler delays the next connection.
void SingleInstance::deliver(Handover handover)
{
    std::lock_guard lock(m_mutex);
    if (m_handler)
        m_handler(std::move(handover));
    else
        m_pending.push_back(std::move(handover));
}

void SingleInstance::set_handler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
    // The queue is emptied under the same lock that deliver() takes, so a handover arriving now
    // waits and order of arrival is kept. Queued handovers run on the caller's thread.
    while (!m_pending.empty()) {
        m_handler(std::move(m_pending.front()));
        m_pending.pop_front();
    }
}

}
