#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pavix::files {

// Path texts as the page sends them, handled component-wise the way the
// system's path type does: repeated separators and "." components (but a
// leading one) are passed over, ".." stays a component of its own.

// `folder`, a separator unless `folder` is empty or already ends in one, then
// `name`; an absolute `name` takes the place of `folder`.
std::string path_join(std::string_view folder, std::string_view name);

// The path without its last component; none for a root and for the empty
// path. A bare name has the empty path as its parent.
std::optional<std::string> path_parent(std::string_view path);

// The last component when it is a name; none when the path ends in a root or
// in "..".
std::optional<std::string> path_file_name(std::string_view path);

}
