/*
 * Decides whether a path lies inside a set of patterns and opens the folder that holds it.
 * Patterns are split once, in the constructor, into a literal folder and the components matched
 * below it. A request is resolved on disk first, then compared component by component, and finally
 * opened from the pattern's folder down without following links. The check alone describes only
 * the moment it ran, so a caller that goes on to use the file should work from the opened folder
 * and the entry name.
 */
#include "FsScope.h"

#include <base/ErrorText.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pavix::host {

namespace {

// Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing. The views point
// into the caller's text, which must outlive the result.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// One component against one pattern component, "*" matching any run.
bool component_matches(std::string_view text, std::string_view pattern)
{
    // `star` is the last "*" seen and `resume` the place in the text where its run currently ends.
    // On a mismatch the run grows by one character and matching starts again after the star. With
    // "*.txt" and "a.b.txt" the first "." matches, "b" fails against "t", and the run grows until
    // it holds "a.b".
    size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        // The star is tested before the literal comparison, or a "*" in the text itself would use
        // it up as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == text[t] || pattern[p] == '?')) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Matches the components from `t` on against the pattern from `p` on; both must be used up
// together. Only a "**" with more pattern after it recurses.
bool components_match(std::vector<std::string_view> const& text, size_t t, std::vector<std::string> const& pattern, size_t p)
{
    while (p < pattern.size()) {
        if (pattern[p] == "**") {
            // "**" as the last component matches the rest, else try every split.
            if (p + 1 == pattern.size())
                return true;
            // The last split leaves no text at all, so that a further "**" can still match
            // nothing. For "**", "x" against "a", "b", "x" the first two splits fail and the third
            // matches.
            for (size_t skip = t; skip <= text.size(); ++skip) {
                if (components_match(text, skip, pattern, p + 1))
                    return true;
            }
            return false;
        }
        if (t >= text.size() || !component_matches(text[t], pattern[p]))
            return false;
        ++t;
        ++p;
    }
    return t == text.size();
}

bool has_wildcard(std::string_view part)
{
    return part.find_first_of("*?") != std::string_view::npos;
}

// Whether `path` lies in `folder` (compared literally) and its rest matches
// `below`. "$HOME/**" means what is inside the home folder, not the folder
// itself.
bool split_pattern_matches(std::vector<std::string> const& folder, std::vector<std::string> const& below, std::vector<std::string_view> const& path)
{
    if (path.size() < folder.size())
        return false;
    // Whole components are compared, so the folder "/home/u" does not take in "/home/user".
    for (size_t i = 0; i < folder.size(); ++i) {
        if (path[i] != folder[i])
            return false;
    }
    if (!below.empty() && below.back() == "**" && path.size() - folder.size() < below.size())
        return false;
    return components_match(path, folder.size(), below, 0);
}

// The leading components without wildcards (and the first `literal` ones,
// whatever they hold) are the folder, the rest what is matched below it.
void split_pattern(std::vector<std::string_view> const& parts, size_t literal, std::vector<std::string>& folder, std::vector<std::string>& below)
{
    size_t split = 0;
    while (split < parts.size() && (split < literal || !has_wildcard(parts[split])))
        ++split;
    folder.assign(parts.begin(), parts.begin() + static_cast<ptrdiff_t>(split));
    below.assign(parts.begin() + static_cast<ptrdiff_t>(split), parts.end());
}

// Called by number, with the result and errno of a plain system call. The structure is zeroed
// first because the kernel refuses values it does not know in it. O_PATH gives a descriptor that
// serves as a starting point for lookups, without needing read permission on the folder.
int open_beneath_with_openat2(int base, std::string const& relative)
{
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
}

}

bool scope_pattern_matches(std::string_view pattern, std::string_view path)
{
    // `components` drops the leading slash, so without this test "home/u" and "/home/u" would
    // compare as equal.
    if (pattern.empty() || pattern.front() != '/' || path.empty() || path.front() != '/')
        return false;
    std::vector<std::string> folder, below;
    split_pattern(components(pattern), 0, folder, below);
    return split_pattern_matches(folder, below, components(path));
}

FsScope::FsScope(std::vector<std::string> patterns, std::filesystem::path const& home)
{
    std::string home_text;
    if (!home.empty()) {
        // Checked paths have their links resolved, so the home folder must be resolved too or
        // nothing in a linked home would match. If that fails, its text is only tidied.
        auto resolved = resolve_path_for_scope(home);
        home_text = resolved.has_value() ? resolved.value().string() : home.lexically_normal().string();
        while (home_text.size() > 1 && home_text.back() == '/')
            home_text.pop_back();
    }
    for (auto const& pattern : patterns) {
        // The home folder's own name is taken literally, whatever it holds.
        size_t literal = 0;
        std::string expanded = pattern;
        // Searching backwards from position 0 tests for a prefix, so "$HOME" further on in a
        // pattern is left as it is.
        if (pattern.rfind("$HOME", 0) == 0) {
            // Without a home folder the pattern stands for nothing.
            if (home_text.empty() || home_text == "/")
                continue;
            literal = components(home_text).size();
            expanded = home_text + pattern.substr(5);
        }
        // A relative pattern is dropped and grants nothing.
        if (expanded.empty() || expanded.front() != '/')
            continue;
        Pattern split;
        split_pattern(components(expanded), literal, split.folder, split.below);
        m_patterns.push_back(std::move(split));
    }
}

FsScope FsScope::home_scope(std::filesystem::path const& home)
{
    return FsScope({ "$HOME/**" }, home);
}

// The first match wins. The pointer leads into `m_patterns` and lasts no longer than the scope.
FsScope::Pattern const* FsScope::pattern_for(std::vector<std::string_view> const& path) const
{
    for (auto const& pattern : m_patterns) {
        if (split_pattern_matches(pattern.folder, pattern.below, path))
            return &pattern;
    }
    return nullptr;
}

bool FsScope::allows_resolved(std::filesystem::path const& path) const
{
    auto text = path.string();
    if (text.empty() || text.front() != '/')
        return false;
    return pattern_for(components(text)) != nullptr;
}

std::string FsScope::refusal_text(std::string const& path)
{
    return "forbidden path: " + path + " is outside the file-access scope";
}

Result<std::filesystem::path> FsScope::check(std::string const& path) const
{
    std::filesystem::path requested(path);
    // A relative path is refused before it is resolved, since realpath would read it against the
    // process's current folder.
    if (path.empty() || !requested.is_absolute())
        return Error { refusal_text(path) };
    auto resolved = resolve_path_for_scope(requested);
    if (resolved.is_error())
        return resolved.release_error();
    // The resolved path is judged, but the refusal names the path as it was asked for.
    if (!allows_resolved(resolved.value()))
        return Error { refusal_text(path) };
    return resolved.release_value();
}

Result<ScopedEntry> FsScope::open_folder_of(std::string const& path) const
{
    auto resolved = TRY(check(path));
    return open_resolved(resolved, path);
}

// Looks the pattern up again, because its folder decides where the descent starts. The result
// holds the open folder and the last component, which is not opened here and may not exist.
Result<ScopedEntry> FsScope::open_resolved(std::filesystem::path const& resolved, std::string const& requested) const
{
    auto text = resolved.string();
    auto parts = components(text);
    auto const* pattern = text.empty() || text.front() != '/' ? nullptr : pattern_for(parts);
    if (!pattern || parts.empty())
        return Error { refusal_text(requested) };
    // Opened from the pattern's folder down; from its parent when the path
    // is that folder itself.
    size_t base_parts = std::min(pattern->folder.size(), parts.size() - 1);
    std::string folder_text;
    for (size_t i = 0; i < base_parts; ++i)
        folder_text += "/" + pattern->folder[i];
    // This folder is opened by its ordinary path; the rule against links applies to the components
    // below it.
    FileDescriptor base(::open(folder_text.empty() ? "/" : folder_text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!base.is_open())
        return Error { io_error_text_from_errno(errno) };
    std::vector<std::string> between(parts.begin() + static_cast<ptrdiff_t>(base_parts), parts.end() - 1);
    auto folder = open_folder_beneath(base.get(), between, m_walk_only);
    if (folder.is_error()) {
        // A link or a way out appeared since the check.
        if (folder.error() == ELOOP || folder.error() == EXDEV || folder.error() == ENOTDIR)
            return Error { refusal_text(requested) };
        return Error { io_error_text_from_errno(folder.error()) };
    }
    return ScopedEntry { folder.release_value(), std::string(parts.back()) };
}

Result<FileDescriptor, int> open_folder_beneath(int base, std::vector<std::string> const& relative, bool walk_only)
{
    // Names are checked before either way of opening, so both answer EINVAL to the same input. A
    // slash inside a name would let one step of the walk cross several folders.
    for (auto const& part : relative) {
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
            return EINVAL;
    }
    if (!walk_only) {
        // An empty path is an error for openat2, so "." stands for the base itself; otherwise "a",
        // "b" becomes "a/b".
        std::string joined = relative.empty() ? "." : "";
        for (auto const& part : relative)
            joined += (joined.empty() ? "" : "/") + part;
        // EAGAIN: a rename elsewhere raced the lookup; it is safe to retry.
        int fd = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            fd = open_beneath_with_openat2(base, joined);
            if (fd >= 0 || errno != EAGAIN)
                break;
        }
        if (fd >= 0)
            return FileDescriptor(fd);
        // Only a kernel without the call leads on to the walk. Any other error is the answer,
        // including EAGAIN after the third attempt.
        if (errno != ENOSYS)
            return errno;
    }
    // The walk works on a duplicate, so `base` stays open and remains the caller's. With no
    // components the duplicate is the result.
    FileDescriptor current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current.is_open())
        return errno;
    for (auto const& part : relative) {
        FileDescriptor next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open()) {
            // Kept now because the fstatat below may overwrite errno.
            int error = errno;
            // A link fails as "not a folder" here; it is told as a link.
            struct stat info {};
            if (error == ENOTDIR && ::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                return ELOOP;
            return error;
        }
        // O_PATH with O_NOFOLLOW would open a link itself: only a folder goes on.
        struct stat info {};
        if (::fstat(next.get(), &info) != 0)
            return errno;
        if (!S_ISDIR(info.st_mode))
            return S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
        // The next name is looked up from this open folder, so renaming a folder already passed
        // does not redirect the walk.
        current = std::move(next);
    }
    return current;
}

Result<std::filesystem::path> resolve_path_for_scope(std::filesystem::path const& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return std::filesystem::path(buffer);
    int error = errno;
    // Only a missing file goes on to the second way; denied access or a loop of links, for
    // example, is reported at once.
    if (error != ENOENT)
        return Error { io_error_text_from_errno(error) };
    // A file that does not exist yet: its folder must, and the name must not
    // be a link (a dangling link would be written through to its target).
    auto name = path.filename();
    // A path ending in a slash has an empty name, and with "." or ".." the appended name would not
    // be a resolved one.
    if (name.empty() || name == "." || name == "..")
        return Error { io_error_text_from_errno(ENOENT) };
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return Error { "forbidden path: " + path.string() + " is a dangling symbolic link" };
    // Resolving the parent removes links and ".." from everything before the name. A missing
    // parent fails here, so at most the last component may be absent.
    if (!::realpath(path.parent_path().c_str(), buffer))
        return Error { io_error_text_from_errno(errno) };
    return std::filesystem::path(buffer) / name;
}

}
