/*
 * Finds and creates the folders that hold the program's state, and reads and replaces the files in
 * them. The three path functions refuse a base folder that is not absolute and create what is
 * missing before they answer, so a caller can write there straight away. replace_file_atomically
 * writes a temporary file beside the target and renames it into place, so a reader sees the old
 * content or the new, never a part. read_state_file tells a missing file apart from one that
 * cannot be read.
 */
#include "StateFolders.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>
#include <files/Unicode.h>
#include <host/App.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace pavix {

namespace {

bool is_folder(fs::path const& path)
{
    // stat follows links, so a link to a folder counts as a folder. entry_exists uses lstat
    // instead and looks at the link itself.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Error errno_error(int code)
{
    return Error { io_error_text_from_errno(code) };
}

// A known folder that the environment cannot tell comes out relative.
Result<fs::path> resolved(fs::path folder)
{
    if (folder.empty() || !folder.is_absolute())
        return Error { UNKNOWN_PATH_TEXT };
    return folder;
}

}

Result<void> create_state_folders(fs::path const& folder)
{
    // Walk up to the first folder that exists, then create downwards.
    std::vector<fs::path> missing;
    fs::path current = folder;
    while (!current.empty()) {
        // Creating first and looking at the error afterwards leaves no gap between a check and the
        // creation. With only /a present, /a/b/c fails with ENOENT and is noted, /a/b is created
        // and ends the walk, and the second loop then creates /a/b/c.
        if (::mkdir(current.c_str(), 0700) == 0)
            break;
        int code = errno;
        if (code == EEXIST) {
            if (is_folder(current))
                break;
            return errno_error(code);
        }
        if (code != ENOENT)
            return errno_error(code);
        missing.push_back(current);
        fs::path parent = current.parent_path();
        // The root is its own parent, so without this test the walk would never end there.
        if (parent == current)
            return errno_error(code);
        current = parent;
    }
    // The deepest folder was noted first, so going backwards creates each parent before its child.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            int code = errno;
            // Another process may have created the folder since the walk, which is as good as
            // creating it here.
            if (code == EEXIST && is_folder(*it))
                continue;
            return errno_error(code);
        }
    }
    return {};
}

Result<fs::path> app_state_file_path(host::App& app)
{
    auto folder = TRY(resolved(app.roaming_data_dir()));
    TRY(create_state_folders(folder));
    return folder / "editor-state.json";
}

Result<fs::path> session_folder_path(host::App& app)
{
    auto folder = TRY(resolved(app.roaming_data_dir())) / "editor-session";
    // Creating the inner folder creates editor-session on the way, so one call provides both.
    TRY(create_state_folders(folder / "tabs"));
    return folder;
}

Result<fs::path> shared_folder_path(host::App& app)
{
    auto folder = TRY(resolved(app.home_dir())) / ".pavix";
    TRY(create_state_folders(folder));
    return folder;
}

unsigned __int128 nanoseconds_since_epoch()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0)
        return 0;
    // Widened before the multiplication, so the product is computed in 128 bits. One second and 5
    // nanoseconds give 1000000005.
    return static_cast<unsigned __int128>(now.tv_sec) * 1000000000u + static_cast<unsigned>(now.tv_nsec);
}

std::string decimal_text(unsigned __int128 value)
{
    if (value == 0)
        return "0";
    // std::to_string has no form for 128-bit numbers, so the digits are taken from the end: 305
    // grows as 5, 05, 305. Zero would leave the text empty and is answered above.
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

fs::path temporary_file_path(fs::path const& target)
{
    std::string name = target.filename().string();
    if (name.empty() || !files::is_valid_utf8(name))
        name = "state.json";
    // In the target's own folder, because rename cannot move a file to another file system.
    // Process id and time keep the names of different writers apart.
    return target.parent_path() / ("." + name + "." + std::to_string(::getpid()) + "." + decimal_text(nanoseconds_since_epoch()) + ".tmp");
}

Result<void> replace_file_atomically(fs::path const& target, std::string_view text)
{
    if (target.empty() || target == target.root_path())
        return Error { INVALID_STATE_PATH_TEXT };
    fs::path parent = target.parent_path();
    if (!parent.empty())
        TRY(create_state_folders(parent));

    fs::path temporary = temporary_file_path(target);
    // O_EXCL makes an existing file of that name an error, so another writer's temporary file is
    // never overwritten.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno_error(errno);

    // Gathered in one function so that a failure at whichever step still reaches the close and the
    // removal below.
    auto steps = [&]() -> Result<void> {
        TRY(write_all_or_error(fd, text));
        TRY(write_all_or_error(fd, "\n"));
        // Flushed before the rename; otherwise a crash could leave the target's name on content
        // that never reached the disk.
        if (::fsync(fd) != 0)
            return errno_error(errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return errno_error(errno);
        return {};
    };
    auto outcome = steps();
    ::close(fd);
    // After a successful rename the temporary name no longer exists, so there is something to
    // remove only on failure.
    if (outcome.is_error())
        ::unlink(temporary.c_str());
    return outcome;
}

Result<void> flush_folder(fs::path const& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno_error(errno);
    int rc = ::fsync(fd);
    // Saved at once, since close may change errno.
    int code = errno;
    ::close(fd);
    if (rc != 0)
        return errno_error(code);
    return {};
}

}

namespace pavix {

// An empty optional means just that the path does not exist; every other failure is an error. An
// empty file gives an empty string, so callers must not take the two for the same.
Result<std::optional<std::string>> read_state_file(fs::path const& path)
{
    // Opened without blocking, so a FIFO put in a state file's place can
    // never stall the program; what the descriptor shows decides.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string> {};
        return errno_error(errno);
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        int code = errno;
        ::close(fd);
        return errno_error(code);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // A folder answers as reading one would.
        if (S_ISDIR(info.st_mode))
            return errno_error(EISDIR);
        return Error { NOT_A_STATE_FILE_TEXT };
    }
    std::string content;
    // The size is only a hint for the reservation. The loop reads until the end is reported, so a
    // file that grows or shrinks meanwhile is still read to its end.
    if (info.st_size > 0)
        content.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before it delivered bytes, so it is simply tried
            // again.
            if (errno == EINTR)
                continue;
            int code = errno;
            ::close(fd);
            return errno_error(code);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(content));
}

bool entry_exists(fs::path const& path)
{
    // A link whose target is gone still counts as an entry. Any failure of lstat, a denied folder
    // included, answers false.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}
