#include "FolderListing.h"

#include "PathTests.h"
#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace pavix::files {

namespace {

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, ListingCloser>;

// The longest ignored name; a name lower-casing can shrink only so far.
constexpr size_t LONGEST_IGNORED_NAME = 13;

}

Json directory_child_to_json(DirectoryChild const& child)
{
    Json out = Json::object();
    out.set("path", child.path);
    out.set("name", child.name);
    out.set("isDirectory", child.is_directory);
    out.set("hasChildren", child.has_children);
    return out;
}

Json directory_children_to_json(std::vector<DirectoryChild> const& children)
{
    Json list = Json::array();
    for (auto const& child : children)
        list.push(directory_child_to_json(child));
    return list;
}

bool is_ignored_name(std::string_view name)
{
    // Lower-casing shrinks a character by at most two bytes (U+212A KELVIN
    // SIGN to "k"), so much longer names never match.
    if (name.empty() || name.size() > LONGEST_IGNORED_NAME * 3)
        return false;
    thread_local std::string lowered;
    lower_case_into(utf8_lossy(name), lowered);
    return std::find(IGNORED_FOLDER_NAMES.begin(), IGNORED_FOLDER_NAMES.end(), lowered) != IGNORED_FOLDER_NAMES.end();
}

bool is_ignored_folder(std::string const& path, std::string_view name, bool show_ignored)
{
    // The name is looked at first: it is cheap, and the answer is the same
    // as testing the folder first.
    return !show_ignored && is_ignored_name(name) && path_is_folder(path);
}

bool has_visible_children(std::string const& path, bool show_ignored)
{
    Listing listing(::opendir(path.c_str()));
    if (!listing)
        return false;
    while (dirent* entry = ::readdir(listing.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !is_valid_utf8(name))
            continue;
        if (!is_ignored_folder(path_join(path, name), name, show_ignored))
            return true;
    }
    return false;
}

void sort_directory_children(std::vector<DirectoryChild>& children)
{
    // Lower-case each name once, not once per comparison.
    std::vector<std::pair<std::string, DirectoryChild>> keyed;
    keyed.reserve(children.size());
    for (auto& child : children) {
        auto key = lower_case(child.name);
        keyed.emplace_back(std::move(key), std::move(child));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) {
        if (a.second.is_directory != b.second.is_directory)
            return a.second.is_directory;
        return a.first < b.first;
    });
    children.clear();
    for (auto& item : keyed)
        children.push_back(std::move(item.second));
}

Result<std::vector<DirectoryChild>> directory_children(std::string const& path, bool show_ignored)
{
    TRY(refuse_nul_in_path(path));
    if (!path_is_folder(path))
        return Error { "Path is not a directory." };
    Listing listing(::opendir(path.c_str()));
    if (!listing)
        return Error { io_error_text(IoError::from_errno(errno)) };
    std::vector<DirectoryChild> children;
    // An error while reading further entries ends the listing with what it has.
    while (dirent* entry = ::readdir(listing.get())) {
        std::string_view raw_name = entry->d_name;
        // A name that is not UTF-8 has no text form that names it alone, so
        // it is left out rather than shown under a name another entry may have.
        if (raw_name == "." || raw_name == ".." || !is_valid_utf8(raw_name))
            continue;
        auto entry_path = path_join(path, raw_name);
        if (is_ignored_folder(entry_path, raw_name, show_ignored))
            continue;
        struct stat info {};
        if (::stat(entry_path.c_str(), &info) != 0)
            continue;
        DirectoryChild child;
        child.is_directory = S_ISDIR(info.st_mode);
        child.has_children = child.is_directory && has_visible_children(entry_path, show_ignored);
        child.name = std::string(raw_name);
        child.path = std::move(entry_path);
        children.push_back(std::move(child));
    }
    if (children.size() > 1)
        sort_directory_children(children);
    return children;
}

}
