/*
 * Splits and joins path texts without touching the file system. One splitter turns a path into
 * components with their end offsets, and the parent and the file name are both read from the end
 * of that list, so they share its rules for separators and dots. Joining works on the raw text and
 * tidies nothing.
 */
#include "PathText.h"

#include <vector>

namespace pavix::files {

namespace {

// The view points into the caller's text, which must outlive it.
struct Component {
    std::string_view text;
    // Byte offset just after the component in the original text.
    size_t end;
};

// The components after the root, with "." passed over unless it leads a
// relative path.
std::vector<Component> components(std::string_view path, bool& has_root)
{
    has_root = !path.empty() && path.front() == '/';
    std::vector<Component> out;
    size_t i = 0;
    bool first = true;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '/')
            ++i;
        // Only separators were left, as at the end of "a/", or in "/".
        if (i == start)
            break;
        auto text = path.substr(start, i - start);
        // "./a" keeps "." and "a", while "a/./b" gives "a" and "b", and "/./a" only "a".
        bool leading_dot = first && !has_root && start == 0;
        if (text != "." || leading_dot)
            out.push_back({ text, i });
        first = false;
    }
    return out;
}

}

bool holds_nul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

Result<void> refuse_nul_in_path(std::string_view path)
{
    if (holds_nul(path))
        return Error { PATH_HOLDS_NUL_TEXT };
    return {};
}

Result<void> refuse_nul_in_name(std::string_view name)
{
    if (holds_nul(name))
        return Error { NAME_HOLDS_NUL_TEXT };
    return {};
}

std::string path_join(std::string_view folder, std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

std::optional<std::string> path_parent(std::string_view path)
{
    bool has_root;
    auto parts = components(path, has_root);
    if (parts.empty())
        return std::nullopt;
    if (parts.size() == 1) {
        if (has_root)
            return std::string("/");
        // A lone "." or a bare name: the empty path.
        return std::string();
    }
    // Cutting at the end offset drops the separators after it: "/a//b/" gives "/a".
    auto const& before = parts[parts.size() - 2];
    return std::string(path.substr(0, before.end));
}

std::optional<std::string> path_file_name(std::string_view path)
{
    bool has_root;
    auto parts = components(path, has_root);
    if (parts.empty())
        return std::nullopt;
    auto last = parts.back().text;
    if (last == ".." || last == ".")
        return std::nullopt;
    return std::string(last);
}

}
