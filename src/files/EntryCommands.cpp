#include "EntryCommands.h"

#include "PathTests.h"
#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>
#include <host/App.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pavix::files {

namespace {

Error os_error(int code)
{
    return Error { io_error_text(IoError::from_errno(code)) };
}

Result<std::string> child_path_in_directory(std::string const& directory, std::string const& name)
{
    TRY(refuse_nul_in_path(directory));
    TRY(refuse_nul_in_name(name));
    auto trimmed = trim_white_space(name);
    if (trimmed.empty())
        return Error { "Name is required." };
    if (!path_is_folder(directory))
        return Error { "Path is not a directory." };
    return path_join(directory, trimmed);
}

bool same_entry(std::string const& a, std::string const& b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// One open folder of a removal in progress.
struct RemovalFrame {
    DIR* listing;
    // The folder's name inside the folder below it on the stack.
    std::string name;
    int rescans { 0 };
};

// Removes the folder `path` and everything in it through descriptors opened
// without following links, so a link met anywhere is removed as a link and a
// folder swapped for a link meanwhile is never entered. An explicit stack
// keeps deep trees off the thread's stack.
int remove_folder_tree(std::string const& path)
{
    int top = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0)
        return errno;
    DIR* top_listing = ::fdopendir(top);
    if (!top_listing) {
        int error = errno;
        ::close(top);
        return error;
    }
    std::vector<RemovalFrame> stack;
    stack.push_back({ top_listing, {} });
    auto close_all = [&] {
        for (auto& frame : stack)
            ::closedir(frame.listing);
        stack.clear();
    };

    while (!stack.empty()) {
        auto& frame = stack.back();
        int folder_fd = ::dirfd(frame.listing);
        errno = 0;
        dirent* entry = ::readdir(frame.listing);
        if (!entry) {
            if (errno != 0) {
                int error = errno;
                close_all();
                return error;
            }
            std::string name = frame.name;
            int rescans = frame.rescans;
            if (stack.size() == 1) {
                ::closedir(frame.listing);
                stack.pop_back();
                if (::rmdir(path.c_str()) != 0)
                    return errno;
                return 0;
            }
            int parent_fd = ::dirfd(stack[stack.size() - 2].listing);
            if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) {
                int error = errno;
                // Some file systems skip entries removed during a listing;
                // look again a few times before giving up.
                if (error == ENOTEMPTY && rescans < 3) {
                    ::rewinddir(frame.listing);
                    ++frame.rescans;
                    continue;
                }
                close_all();
                return error;
            }
            ::closedir(frame.listing);
            stack.pop_back();
            continue;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                int error = errno;
                close_all();
                return error;
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            int child = ::openat(folder_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                DIR* child_listing = ::fdopendir(child);
                if (!child_listing) {
                    int error = errno;
                    ::close(child);
                    close_all();
                    return error;
                }
                stack.push_back({ child_listing, std::string(name) });
                continue;
            }
            if (errno == ENOENT)
                continue;
            // Replaced by a link or a file since the listing: removed as such.
            if (errno != ELOOP && errno != ENOTDIR) {
                int error = errno;
                close_all();
                return error;
            }
        }
        if (::unlinkat(folder_fd, entry->d_name, 0) != 0 && errno != ENOENT) {
            int error = errno;
            close_all();
            return error;
        }
    }
    return 0;
}

bool has_session_bus()
{
    if (char const* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string absolute_path(std::string const& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char* cwd = ::getcwd(nullptr, 0);
    std::string folder = cwd ? cwd : "/";
    std::free(cwd);
    return path_join(folder, path);
}

// A file URI of an absolute path; everything but unreserved characters and
// slashes is percent-encoded (commas too, which separate dbus-send's array
// items).
std::string file_uri(std::string const& absolute)
{
    static char const hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolute) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

}

Result<void> create_file(std::string const& directory, std::string const& name)
{
    auto target = TRY(child_path_in_directory(directory, name));
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.is_open())
        return os_error(errno);
    return {};
}

Result<void> create_folder(std::string const& directory, std::string const& name)
{
    auto target = TRY(child_path_in_directory(directory, name));
    if (::mkdir(target.c_str(), 0777) != 0)
        return os_error(errno);
    return {};
}

int rename_without_replacing_fallback(std::string const& source, std::string const& target)
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode)) {
        // A hard link fails when the target exists, so nothing is replaced.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) == 0) {
            if (::unlink(source.c_str()) == 0)
                return 0;
            int error = errno;
            ::unlink(target.c_str());
            return error;
        }
        int error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != EMLINK)
            return error;
    }
    // Folders, and files where hard links are not to be had: a plain rename
    // replaces only an empty folder or a file, so look first.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int rename_without_replacing(std::string const& source, std::string const& target)
{
    int error = 0;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
            error = rename_without_replacing_fallback(source, target);
    }
    // On a file system that ignores letter case the new name finds the entry
    // itself; changing only the case is then a plain rename.
    if (error == EEXIST && same_entry(source, target) && lower_case(utf8_lossy(source)) == lower_case(utf8_lossy(target)))
        error = ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    return error;
}

Result<void> rename_path(std::string const& path, std::string const& new_name)
{
    TRY(refuse_nul_in_path(path));
    TRY(refuse_nul_in_name(new_name));
    auto trimmed = trim_white_space(new_name);
    if (trimmed.empty())
        return Error { "Name is required." };
    auto parent = path_parent(path);
    if (!parent)
        return Error { "Cannot rename this path." };
    auto target = path_join(*parent, trimmed);
    if (int error = rename_without_replacing(path, target); error != 0)
        return os_error(error);
    return {};
}

Result<void> delete_path(std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Error { "Path does not exist." };
    if (S_ISDIR(info.st_mode)) {
        struct stat own {};
        if (::lstat(path.c_str(), &own) != 0)
            return os_error(errno);
        // A link to a folder goes as a link; the folder stays.
        int error = S_ISLNK(own.st_mode) ? (::unlink(path.c_str()) == 0 ? 0 : errno) : remove_folder_tree(path);
        if (error != 0)
            return os_error(error);
        return {};
    }
    // Files, links to files, and FIFOs or sockets the tree shows.
    if (::unlink(path.c_str()) != 0)
        return os_error(errno);
    return {};
}

Result<void> reveal_in_explorer(host::App& app, std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Error { "Path does not exist." };
    bool select_item = !S_ISDIR(info.st_mode);
    auto absolute = absolute_path(path);
    std::vector<std::string> argv;
    if (has_session_bus()) {
        argv = { "dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1",
            select_item ? "org.freedesktop.FileManager1.ShowItems" : "org.freedesktop.FileManager1.ShowFolders",
            "array:string:" + file_uri(absolute), "string:" };
    } else {
        auto folder = select_item ? path_parent(absolute).value_or("/") : absolute;
        argv = { app.settings().get_or("opener", "xdg-open"), folder };
    }
    auto started = app.spawn_detached(argv);
    if (started.is_error())
        return started.release_error();
    return {};
}

}
