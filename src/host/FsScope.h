#pragma once

#include <base/Result.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {

// Whether an absolute path matches a scope pattern: "*" matches within one
// component, "**" any number of components (also none).
bool scope_pattern_matches(std::string_view pattern, std::string_view path);

// The paths the page's file-system framework commands may touch. Patterns
// may begin with "$HOME", which stands for the home folder with its links
// resolved. A path is checked after `.`, `..` and every symbolic link in it
// are resolved, so neither a link inside the home folder nor `..` reaches
// outside.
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

    static std::string refusal_text(std::string const& path);

private:
    std::vector<std::string> m_patterns;
};

// `path` with `.`, `..` and symbolic links resolved; the last component may
// be missing. Errors are the system's error text.
Result<std::filesystem::path> resolve_path_for_scope(std::filesystem::path const& path);

}
