#pragma once

#include <base/ErrorText.h>
#include <base/Result.h>

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace pavix::files {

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
    FileDescriptor& operator=(FileDescriptor&&) = delete;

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

}
