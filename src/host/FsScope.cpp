#include "FsScope.h"

#include <base/ErrorText.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace pavix::host {

namespace {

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
    size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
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
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool components_match(std::vector<std::string_view> const& text, size_t t, std::vector<std::string_view> const& pattern, size_t p)
{
    while (p < pattern.size()) {
        if (pattern[p] == "**") {
            // "**" as the last component matches the rest, else try every split.
            if (p + 1 == pattern.size())
                return true;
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

}

bool scope_pattern_matches(std::string_view pattern, std::string_view path)
{
    if (pattern.empty() || pattern.front() != '/' || path.empty() || path.front() != '/')
        return false;
    auto text = components(path);
    auto parts = components(pattern);
    // "$HOME/**" means what is inside the home folder, not the folder itself.
    if (!parts.empty() && parts.back() == "**" && text.size() < parts.size())
        return false;
    return components_match(text, 0, parts, 0);
}

FsScope::FsScope(std::vector<std::string> patterns, std::filesystem::path const& home)
{
    std::string home_text;
    if (!home.empty()) {
        auto resolved = resolve_path_for_scope(home);
        home_text = resolved.has_value() ? resolved.value().string() : home.lexically_normal().string();
        while (home_text.size() > 1 && home_text.back() == '/')
            home_text.pop_back();
    }
    for (auto& pattern : patterns) {
        if (pattern.rfind("$HOME", 0) == 0) {
            // Without a home folder the pattern stands for nothing.
            if (home_text.empty() || home_text == "/")
                continue;
            pattern = home_text + pattern.substr(5);
        }
        m_patterns.push_back(std::move(pattern));
    }
}

FsScope FsScope::home_scope(std::filesystem::path const& home)
{
    return FsScope({ "$HOME/**" }, home);
}

bool FsScope::allows_resolved(std::filesystem::path const& path) const
{
    auto text = path.string();
    for (auto const& pattern : m_patterns) {
        if (scope_pattern_matches(pattern, text))
            return true;
    }
    return false;
}

std::string FsScope::refusal_text(std::string const& path)
{
    return "forbidden path: " + path + " is outside the file-access scope";
}

Result<std::filesystem::path> FsScope::check(std::string const& path) const
{
    std::filesystem::path requested(path);
    if (path.empty() || !requested.is_absolute())
        return Error { refusal_text(path) };
    auto resolved = resolve_path_for_scope(requested);
    if (resolved.is_error())
        return resolved.release_error();
    if (!allows_resolved(resolved.value()))
        return Error { refusal_text(path) };
    return resolved.release_value();
}

Result<std::filesystem::path> resolve_path_for_scope(std::filesystem::path const& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return std::filesystem::path(buffer);
    int error = errno;
    if (error != ENOENT)
        return Error { io_error_text_from_errno(error) };
    // A file that does not exist yet: its folder must, and the name must not
    // be a link (a dangling link would be written through to its target).
    auto name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return Error { io_error_text_from_errno(ENOENT) };
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return Error { "forbidden path: " + path.string() + " is a dangling symbolic link" };
    if (!::realpath(path.parent_path().c_str(), buffer))
        return Error { io_error_text_from_errno(errno) };
    return std::filesystem::path(buffer) / name;
}

}
