#include "LaunchPaths.h"

#include <base/Json.h>
#include <base/Utf8.h>
#include <host/App.h>

#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix {

namespace {

bool is_regular_file_following_links(std::filesystem::path const& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}

std::optional<std::filesystem::path> current_executable_path()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

std::string display_path(std::string const& path)
{
    std::string text = utf8_lossy(path);
    if (text.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + text.substr(8);
    if (text.rfind("\\\\?\\", 0) == 0)
        return text.substr(4);
    return text;
}

std::optional<std::string> file_path_from_argument(std::string const& argument,
    std::optional<std::filesystem::path> const& executable, std::filesystem::path const& base_folder)
{
    // A NUL would end the name early at the system and reach another file.
    if (argument.empty() || argument.find('\0') != std::string::npos)
        return std::nullopt;
    std::filesystem::path path(argument);
    if (path.is_relative()) {
        // Without a folder to resolve it against, a relative name names nothing.
        if (!base_folder.is_absolute())
            return std::nullopt;
        path = base_folder / path;
    }
    if (!is_regular_file_following_links(path))
        return std::nullopt;
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    if (executable && *executable == canonical)
        return std::nullopt;
    // A path that is not UTF-8 would reach the page with replacement
    // characters, naming another file or none: it is left out.
    if (!is_valid_utf8(canonical.native()))
        return std::nullopt;
    return display_path(canonical.string());
}

std::vector<std::string> initial_file_paths(std::vector<std::string> const& launch_arguments, std::filesystem::path const& base_folder)
{
    std::vector<std::string> paths;
    auto executable = current_executable_path();
    for (size_t i = 1; i < launch_arguments.size(); ++i) {
        if (auto path = file_path_from_argument(launch_arguments[i], executable, base_folder))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::vector<std::string> second_instance_file_paths(std::vector<std::string> const& arguments, std::filesystem::path const& working_folder)
{
    std::vector<std::string> paths;
    auto executable = current_executable_path();
    for (auto const& argument : arguments) {
        if (auto path = file_path_from_argument(argument, executable, working_folder))
            paths.push_back(std::move(*path));
    }
    return paths;
}

namespace {

// The folder a second launch's relative names are resolved against: its own,
// else the running program's; empty when neither can be told (a removed
// working folder), and then relative names are dropped.
std::filesystem::path second_launch_folder(std::string const& working_folder)
{
    if (!working_folder.empty())
        return working_folder;
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

void hand_over_second_launch(host::App& app, std::vector<std::string> const& arguments, std::string const& working_folder)
{
    auto paths = second_instance_file_paths(arguments, second_launch_folder(working_folder));
    if (!paths.empty()) {
        Json list = Json::array();
        for (auto& path : paths)
            list.push(Json(path));
        Json payload = Json::object();
        payload.set("paths", std::move(list));
        (void)app.emit("open-files", payload);
        if (!app.has_window("main"))
            return;
        auto minimized = app.is_minimized("main");
        if (minimized.has_value() && minimized.value())
            (void)app.unminimize("main");
    } else if (!app.has_window("main")) {
        return;
    }
    (void)app.show("main");
    (void)app.set_focus("main");
}

}

void on_second_instance(host::App& app, std::vector<std::string> const& arguments, std::string const& working_folder)
{
    // Runs from the event loop: whatever a launch message holds, the running
    // editor and its unsaved edits go on.
    try {
        hand_over_second_launch(app, arguments, working_folder);
    } catch (std::exception const& failure) {
        std::fprintf(stderr, "pavix: a second launch could not be handed over: %s\n", failure.what());
    } catch (...) {
        std::fputs("pavix: a second launch could not be handed over\n", stderr);
    }
}

}
