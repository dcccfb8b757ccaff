#pragma once

#include <base/Result.h>

#include <string>

namespace pavix::host {
class App;
}

namespace pavix::files {

Result<void> create_file(std::string const& directory, std::string const& name);
Result<void> create_folder(std::string const& directory, std::string const& name);
// Renames within the parent folder; never replaces another entry.
Result<void> rename_path(std::string const& path, std::string const& new_name);
// Removes a file, or a folder with everything in it; links are removed as
// links, never followed.
Result<void> delete_path(std::string const& path);
// Shows the entry in the file manager (a file selected in its folder).
Result<void> reveal_in_explorer(host::App& app, std::string const& path);

// Moves `source` to `target` unless an entry exists there; the error number,
// or 0. A rename that only changes letter case of the same entry is allowed.
int rename_without_replacing(std::string const& source, std::string const& target);
// The same for file systems that do not support a no-replace rename.
int rename_without_replacing_fallback(std::string const& source, std::string const& target);

}
