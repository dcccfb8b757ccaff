#include "FsCommands.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>
#include <base/Utf8.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix::host {

namespace {

Error os_error(int code)
{
    return Error { io_error_text_from_errno(code) };
}

// The entry opened in its folder, never through a link: one found there now
// was put in place after the path was checked.
Result<FileDescriptor> open_entry(ScopedEntry const& entry, std::string const& path, int flags)
{
    FileDescriptor opened(::openat(entry.folder.get(), entry.name.c_str(), flags | O_NOFOLLOW | OPEN_WITHOUT_BLOCKING, 0644));
    if (!opened.is_open())
        return errno == ELOOP ? Error { FsScope::refusal_text(path) } : os_error(errno);
    return require_regular_file(std::move(opened), FS_NOT_A_FILE);
}

}

Result<std::string> fs_read_text_file(FsScope const& scope, std::string const& path)
{
    auto entry = TRY(scope.open_folder_of(path));
    auto fd = TRY(open_entry(entry, path, O_RDONLY));
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return os_error(errno);
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    if (!is_valid_utf8(text))
        return Error { io_error_text(IoError::invalid_utf8()) };
    return text;
}

Result<void> fs_write_text_file(FsScope const& scope, std::string const& path, std::string const& contents)
{
    auto entry = TRY(scope.open_folder_of(path));
    // What is there already must be a regular file: a FIFO without a reader
    // would otherwise fail with a device error, and with one would be written.
    struct stat before {};
    if (::fstatat(entry.folder.get(), entry.name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(before.st_mode))
            return Error { FsScope::refusal_text(path) };
        if (!S_ISREG(before.st_mode))
            return Error { FS_NOT_A_FILE };
    }
    // Not truncated on opening: nothing is cut before the descriptor is known
    // to be a regular file.
    auto fd = TRY(open_entry(entry, path, O_WRONLY | O_CREAT));
    if (::ftruncate(fd.get(), 0) != 0)
        return os_error(errno);
    TRY(write_all_or_error(fd.get(), contents));
    if (int error = fd.close_now(); error != 0)
        return os_error(error);
    return {};
}

}
