#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::net {

// Where an entry of an archive goes inside the destination.
struct SafeEntryName {
    // The normalised relative path, components joined with "/"; empty for
    // the destination itself.
    std::string path;
    bool is_folder { false };
};

// The entry's place, or none when it must be skipped: a NUL byte, an
// absolute name (a leading "/" or "\", a drive such as "C:", a share), or
// ".." steps that climb above the destination. Names split at "/" and "\";
// "." steps vanish and ".." steps are resolved here, so that the kernel never
// walks through a folder the archive did not mean.
std::optional<SafeEntryName> safe_entry_name(std::string_view raw);

// The raw names of the central directory, in its order, read from the
// archive's bytes; none when its end records cannot be read (the archive
// reader then decides).
std::optional<std::vector<std::string>> central_directory_names(std::string_view archive);

}
