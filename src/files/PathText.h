#pragma once

#include <base/Result.h>

#include <optional>
#include <string>
#include <string_view>

namespace pavix::files {

// Path texts as the page sends them, handled component-wise the way the
// system's path type does: repeated separators and "." components (but a
// leading one) are passed over, ".." stays a component of its own.

// The system ends a path at its first NUL character, so a path or name that
// holds one would reach another entry: commands refuse it with these texts.
inline constexpr char const* PATH_HOLDS_NUL_TEXT = "Path contains a NUL character.";
inline constexpr char const* NAME_HOLDS_NUL_TEXT = "Name contains a NUL character.";
bool holds_nul(std::string_view text);
Result<void> refuse_nul_in_path(std::string_view path);
Result<void> refuse_nul_in_name(std::string_view name);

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
