#pragma once

#include <base/FileDescriptor.h>
#include <base/Result.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {

// Whether an absolute path matches a scope pattern: "*" matches within one
// component, "?" one character, "**" any number of components (also none).
bool scope_pattern_matches(std::string_view pattern, std::string_view path);

// A folder opened beneath an allowed folder, and the name of the entry in it
// that a command works on.
struct ScopedEntry {
    FileDescriptor folder;
    std::string name;
};

// The paths the page's file-system framework commands may touch. Patterns
// may begin with "$HOME", which stands for the home folder with its links
// resolved, taken literally. A path is checked after `.`, `..` and every
// symbolic link in it are resolved, so neither a link inside the home folder
// nor `..` reaches outside; it is then opened beneath the allowed folder
// without following any link, so a folder swapped for a link after the check
// does not reach outside either.
class FsScope {
public:
    FsScope(std::vector<std::string> patterns, std::filesystem::path const& home);

    // The scope the application grants: anything inside the home folder.
    static FsScope home_scope(std::filesystem::path const& home);

    // Whether an absolute path that has no links, `.` or `..` left is inside.
    bool allows_resolved(std::filesystem::path const& path) const;

    // Resolves `path` (the last component may be missing, as for a file to be
    // written, but must not be a dangling link) and checks it; the resolved
    // path, or the refusal text.
    Result<std::filesystem::path> check(std::string const& path) const;

    // Checks `path`, then opens the folder that holds it as `open_resolved` does.
    Result<ScopedEntry> open_folder_of(std::string const& path) const;

    // The folder holding a checked path, opened from the allowed folder down
    // without following links: a component that has become a link since the
    // check is refused. `requested` is the path as asked for, for the refusal.
    Result<ScopedEntry> open_resolved(std::filesystem::path const& resolved, std::string const& requested) const;

    // Opens by walking one component at a time even where the kernel offers
    // openat2 (the walk is what older kernels get).
    void set_walk_only(bool walk_only) { m_walk_only = walk_only; }

    static std::string refusal_text(std::string const& path);

private:
    // A pattern as the folder it names literally and the components matched
    // below it (none when the pattern names one path).
    struct Pattern {
        std::vector<std::string> folder;
        std::vector<std::string> below;
    };
    Pattern const* pattern_for(std::vector<std::string_view> const& path) const;

    std::vector<Pattern> m_patterns;
    bool m_walk_only { false };
};

// `path` with `.`, `..` and symbolic links resolved; the last component may
// be missing. Errors are the system's error text.
Result<std::filesystem::path> resolve_path_for_scope(std::filesystem::path const& path);

// Opens the folder `relative` (plain names, no `.` or `..`; empty for `base`
// itself) beneath the open folder `base` without following any link: with
// openat2 and RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it
// and `walk_only` is false, else one O_NOFOLLOW open per component. The
// error number on failure (ELOOP when a component is a link).
Result<FileDescriptor, int> open_folder_beneath(int base, std::vector<std::string> const& relative, bool walk_only);

}
