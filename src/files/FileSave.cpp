#include "FileSave.h"

#include "PathText.h"

#include <base/ErrorText.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace pavix::files {

namespace {

constexpr int MOST_LINKS_FOLLOWED = 40;
// Long enough to tell the file by; short enough that the new file's name
// fits beside a target whose name is as long as names may be.
constexpr size_t NAME_PART_LIMIT = 200;

Error os_error(int code)
{
    return Error { io_error_text(IoError::from_errno(code)) };
}

// Refusals that mean no new file can be put in the target's place here,
// while the target itself may still be writable: access refused, or a
// target that is a mount point of its own (a file bind-mounted into a
// container), which no rename replaces.
bool is_refused_access(int code)
{
    return code == EACCES || code == EPERM || code == EBUSY;
}

std::string folder_of(std::string const& target)
{
    auto parent = path_parent(target);
    return parent && !parent->empty() ? *parent : std::string(".");
}

// ".NAME.PID.NANOSECONDS-COUNT.save" beside the target.
std::string new_file_path(std::string const& target)
{
    static std::atomic<unsigned> count { 0 };
    std::string name = path_file_name(target).value_or("file");
    if (name.size() > NAME_PART_LIMIT)
        name.resize(NAME_PART_LIMIT);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::string unique = std::to_string(::getpid()) + "." + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec)
        + "-" + std::to_string(count.fetch_add(1));
    return path_join(folder_of(target), "." + name + "." + unique + ".save");
}

Result<void> write_all_at(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        if (count == 0)
            return Error { io_error_text(IoError::write_zero()) };
        bytes.remove_prefix(static_cast<size_t>(count));
        offset += count;
    }
    return {};
}

void flush_folder_of(std::string const& target)
{
    FileDescriptor folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new name is in place already; a folder that cannot be flushed
    // leaves it to the system's own write-back.
    if (folder.is_open())
        (void)::fsync(folder.get());
}

// What became of an attempt to save through a new file.
struct Replacement {
    Result<void> outcome;
    // No new file could be made or put in place for a reason the
    // conservative form does not share.
    bool refused { false };
};

Replacement refused_replacement(int code)
{
    return { os_error(code), true };
}

// Writes the new file and renames it over `target`. `existing` is the old
// file's metadata, or null for a file that is new.
Replacement replace_through_new_file(std::string const& target, std::string_view contents, struct stat const* existing)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = new_file_path(target);
        // A new file gets the usual mode, less the umask; a replacement is
        // private until it has the old file's mode.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, existing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        int code = errno;
        return is_refused_access(code) ? refused_replacement(code) : Replacement { os_error(code) };
    }
    FileDescriptor file(fd);
    auto fail = [&](Replacement replacement) {
        file.close_now();
        ::unlink(temporary.c_str());
        return replacement;
    };

    if (auto written = write_all_or_error(file.get(), contents); written.is_error())
        return fail({ written.release_error() });
    if (existing) {
        struct stat made {};
        if (::fstat(file.get(), &made) != 0)
            return fail({ os_error(errno) });
        // Another owner than this process's cannot be given to a new file
        // without privilege: then the file is written where it is.
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)
            && ::fchown(file.get(), existing->st_uid, existing->st_gid) != 0)
            return fail(refused_replacement(errno));
        // After the owner: changing it clears the set-id bits.
        if (::fchmod(file.get(), existing->st_mode & 07777) != 0)
            return fail({ os_error(errno) });
    }
    if (::fsync(file.get()) != 0)
        return fail({ os_error(errno) });
    if (int error = file.close_now(); error != 0 && error != EINTR) {
        ::unlink(temporary.c_str());
        return { os_error(error) };
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return is_refused_access(code) ? refused_replacement(code) : Replacement { os_error(code) };
    }
    flush_folder_of(target);
    return { Result<void> {} };
}

}

Result<std::string> follow_last_links(std::string const& path)
{
    std::string current = path;
    for (int hop = 0; hop < MOST_LINKS_FOLLOWED; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (length < 0)
            return os_error(errno);
        if (static_cast<size_t>(length) == sizeof buffer)
            return os_error(ENAMETOOLONG);
        std::string link(buffer, static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        current = !link.empty() && link.front() == '/' ? link : path_join(path_parent(current).value_or(std::string()), link);
    }
    return os_error(ELOOP);
}

Result<void> write_over_in_place(int fd, off_t old_length, std::string_view contents)
{
    auto new_length = static_cast<off_t>(contents.size());
    // The growth first: on a full disk it is cut off again, and the old text
    // is as it was.
    if (new_length > old_length) {
        auto grown = write_all_at(fd, contents.substr(static_cast<size_t>(old_length)), old_length);
        if (grown.is_error()) {
            (void)::ftruncate(fd, old_length);
            return grown;
        }
    }
    TRY(write_all_at(fd, contents.substr(0, static_cast<size_t>(std::min(old_length, new_length))), 0));
    if (new_length < old_length && ::ftruncate(fd, new_length) != 0)
        return os_error(errno);
    if (::fsync(fd) != 0)
        return os_error(errno);
    return {};
}

Result<void> save_over_existing_file(std::string const& target, FileDescriptor& fd, struct stat const& existing, std::string_view contents)
{
    if (existing.st_nlink == 1) {
        auto replaced = replace_through_new_file(target, contents, &existing);
        if (!replaced.refused)
            return std::move(replaced.outcome);
    }
    TRY(write_over_in_place(fd.get(), existing.st_size, contents));
    // Some file systems report a failed write only when the file is closed.
    if (int error = fd.close_now(); error != 0 && error != EINTR)
        return os_error(error);
    return {};
}

Result<void> save_new_file(std::string const& target, std::string_view contents)
{
    return replace_through_new_file(target, contents, nullptr).outcome;
}

}
