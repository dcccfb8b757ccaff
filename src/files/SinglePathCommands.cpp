#include "SinglePathCommands.h"

#include "FileFingerprint.h"
#include "PathTests.h"
#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix::files {

namespace {

constexpr char const* NOT_A_FILE = "Path is not a file.";

Error os_error(int code)
{
    return Error { io_error_text(IoError::from_errno(code)) };
}

bool is_special_entry(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Opens `path` without blocking and checks the opened descriptor: a FIFO,
// socket or device swapped in after an earlier test is refused here.
Result<FileDescriptor> open_regular_file(std::string const& path, int flags)
{
    FileDescriptor fd(::open(path.c_str(), flags | OPEN_WITHOUT_BLOCKING, 0666));
    if (!fd.is_open())
        return os_error(errno);
    return require_regular_file(std::move(fd), NOT_A_FILE);
}

}

std::string path_kind(std::string const& path)
{
    if (path_is_file(path))
        return "file";
    if (path_is_folder(path))
        return "directory";
    return "other";
}

Result<Json> file_byte_length(std::string const& path)
{
    if (!path_is_file(path))
        return Error { NOT_A_FILE };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return os_error(errno);
    return Json(static_cast<unsigned long long>(info.st_size));
}

Result<Json> file_fingerprint(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return os_error(errno);
    if (!S_ISREG(info.st_mode))
        return Error { NOT_A_FILE };
    FileFingerprint fingerprint { static_cast<uint64_t>(info.st_size), modified_ms_from_timespec(info.st_mtim) };
    return file_fingerprint_to_json(fingerprint);
}

Result<std::string> read_file_text(std::string const& path)
{
    if (!path_is_file(path))
        return Error { NOT_A_FILE };
    auto fd = TRY(open_regular_file(path, O_RDONLY));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return os_error(errno);

    // The size is only a hint: files that grow, or report no size, are read
    // to their end.
    std::string content;
    size_t capacity = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096;
    try {
        content.resize(capacity);
    } catch (std::bad_alloc const&) {
        return os_error(ENOMEM);
    }
    size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            try {
                content.resize(content.size() * 2);
            } catch (std::bad_alloc const&) {
                return os_error(ENOMEM);
            }
        }
        ssize_t count = ::read(fd.get(), content.data() + filled, content.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    content.resize(filled);

    size_t probe = content.size() < BINARY_PROBE_LENGTH ? content.size() : BINARY_PROBE_LENGTH;
    if (std::memchr(content.data(), 0, probe))
        return Error { "Binary files cannot be opened." };
    if (!is_valid_utf8(content))
        return Error { "This file is not valid UTF-8 text." };
    return content;
}

Result<void> write_file_text(std::string const& path, std::string const& contents)
{
    if (auto parent = path_parent(path); parent && !path_is_folder(*parent))
        return Error { "Parent folder does not exist." };
    // A FIFO, socket or device is never opened for writing: opening a FIFO
    // could block and writing a device is never a save.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && is_special_entry(before.st_mode))
        return Error { NOT_A_FILE };
    // Opened without truncating, so nothing is cut before the descriptor is
    // known to be a regular file.
    auto fd = TRY(open_regular_file(path, O_WRONLY | O_CREAT));
    if (::ftruncate(fd.get(), 0) != 0)
        return os_error(errno);
    if (auto written = write_all(fd.get(), contents); written.is_error())
        return Error { io_error_text(written.error()) };
    // Some file systems report a failed write only when the file is closed.
    if (int error = fd.close_now(); error != 0 && error != EINTR)
        return os_error(error);
    return {};
}

}
