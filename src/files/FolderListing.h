#pragma once

#include <base/Json.h>
#include <base/Result.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::files {

// One file-system entry as the folder tree and the search reply show it.
struct DirectoryChild {
    std::string path;
    std::string name;
    bool is_directory { false };
    bool has_children { false };
};

// {"path":…,"name":…,"isDirectory":…,"hasChildren":…}
Json directory_child_to_json(DirectoryChild const& child);
Json directory_children_to_json(std::vector<DirectoryChild> const& children);

// Folder names hidden from the tree and the search unless the page asks for
// them, compared with the lower-cased name.
inline constexpr std::array<std::string_view, 21> IGNORED_FOLDER_NAMES {
    "bin", "obj", "out", ".git", "dist", "venv", ".next", ".nuxt", ".venv", "build", ".cache", ".turbo", "target",
    "vendor", "vender", "coverage", "__pycache__", ".svelte-kit", "node_modules", ".pytest_cache", ".parcel-cache",
};

// Whether the name (as the system gives it) lower-cases to an ignored name.
bool is_ignored_name(std::string_view name);
// Whether the entry at `path`, of that name, is a folder (links followed)
// with an ignored name; always false when `show_ignored`.
bool is_ignored_folder(std::string const& path, std::string_view name, bool show_ignored);
// Whether the folder has at least one entry that is not hidden; false when it
// cannot be listed.
bool has_visible_children(std::string const& path, bool show_ignored);

// Folders first, then by lower-cased name, byte-wise; a stable sort, so names
// equal once lower-cased keep the system's order.
void sort_directory_children(std::vector<DirectoryChild>& children);

// One level of a folder for the tree.
Result<std::vector<DirectoryChild>> directory_children(std::string const& path, bool show_ignored);

}
