#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pavix::host {
class App;
}

namespace pavix {

// The running program's executable, made canonical, or none.
std::optional<std::filesystem::path> current_executable_path();

// Display text of a path: invalid UTF-8 replaced by U+FFFD and the extended
// prefixes "\\?\UNC\" and "\\?\" turned into their usual forms.
std::string display_path(std::string const& path);

// The page's form of one launch argument: the canonical display path of an
// existing regular file (links followed), relative arguments resolved against
// `base_folder` (dropped when it is not absolute); none for folders, missing
// paths, the executable itself and paths that are not UTF-8.
std::optional<std::string> file_path_from_argument(std::string const& argument,
    std::optional<std::filesystem::path> const& executable, std::filesystem::path const& base_folder);

// The first launch's file paths: every argument after the program path.
std::vector<std::string> initial_file_paths(std::vector<std::string> const& launch_arguments, std::filesystem::path const& base_folder);

// A second launch's file paths: the same filter over every argument, its
// program path included, relative ones against that launch's working folder.
std::vector<std::string> second_instance_file_paths(std::vector<std::string> const& arguments, std::filesystem::path const& working_folder);

// Hands a second launch to the running instance: emits "open-files" when it
// names files (unminimising "main"), then shows and focuses "main". Never
// throws: no launch message ends the running instance.
void on_second_instance(host::App& app, std::vector<std::string> const& arguments, std::string const& working_folder);

}
