#pragma once

#include <cerrno>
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

}
