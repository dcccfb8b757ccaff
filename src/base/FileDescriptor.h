#pragma once

#include "ErrorText.h"
#include "Result.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix {

// Owns a descriptor and closes it when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.release();
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }
    // Gives up ownership.
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now; the error number of a failed close, else 0.
    int close_now()
    {
        int fd = release();
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Writes all of `bytes`, continuing after partial writes and retrying
// interrupted ones.
inline Result<void, IoError> write_all(int fd, std::string_view bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return IoError::from_errno(errno);
        }
        if (count == 0)
            return IoError::write_zero();
        written += static_cast<size_t>(count);
    }
    return {};
}

// The same, with the failure as the page's error text.
inline Result<void> write_all_or_error(int fd, std::string_view bytes)
{
    if (auto written = write_all(fd, bytes); written.is_error())
        return Error { io_error_text(written.error()) };
    return {};
}

// Flags that open a path without ever waiting: a FIFO opens at once (or
// fails) instead of blocking until a peer opens its other end.
constexpr int OPEN_WITHOUT_BLOCKING = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// `fd` when it is a regular file; `refusal` as the error when it is not (a
// FIFO, socket, device or folder), the system's error when it cannot be told.
inline Result<FileDescriptor> require_regular_file(FileDescriptor fd, std::string_view refusal)
{
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Error { io_error_text_from_errno(errno) };
    if (!S_ISREG(info.st_mode))
        return Error { std::string(refusal) };
    return fd;
}

}
