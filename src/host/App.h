#pragma once

#include "Settings.h"

#include <base/Json.h>
#include <base/Result.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {

inline constexpr char const* APP_IDENTIFIER = "com.pavix.desktop";
inline constexpr char const* APP_NAME = "Pavix";
inline constexpr char const* APP_VERSION = PAVIX_VERSION; // from version.txt, set by CMake

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// What a native save dialog is asked to show.
struct SaveDialogSpec {
    std::string window_label;
    std::vector<DialogFilter> filters;
    std::optional<std::string> proposed_name;
    std::optional<std::string> folder;
    std::optional<std::string> title;
};

// The running application as commands see it: its folders, settings, windows
// and events. Methods are non-virtual and forward to the backend's *_impl;
// the GTK backend and the headless backend of pavix-ipc implement them.
// Window operations are safe to call from the main thread only, unless noted.
class App {
public:
    virtual ~App() = default;
    App(App const&) = delete;
    App& operator=(App const&) = delete;

    // Roaming and local application-data folders (both the same folder here)
    // and the home folder. Nothing is created.
    std::filesystem::path roaming_data_dir() const;
    std::filesystem::path local_data_dir() const;
    std::filesystem::path home_dir() const;

    Settings const& settings() const { return m_settings; }

    // Every window that listens for `event` receives `payload`, the sender included.
    Result<void> emit(std::string_view event, Json const& payload) { return emit_impl(event, payload); }

    bool has_window(std::string_view label) const { return has_window_impl(label); }
    Result<void> set_inner_size(std::string_view label, uint32_t width, uint32_t height) { return set_inner_size_impl(label, width, height); }
    Result<void> set_outer_position(std::string_view label, int32_t x, int32_t y) { return set_outer_position_impl(label, x, y); }
    Result<void> center(std::string_view label) { return center_impl(label); }
    Result<void> unminimize(std::string_view label) { return unminimize_impl(label); }
    Result<void> show(std::string_view label) { return show_impl(label); }
    Result<void> set_focus(std::string_view label) { return set_focus_impl(label); }
    Result<void> maximize(std::string_view label) { return maximize_impl(label); }
    Result<bool> is_minimized(std::string_view label) { return is_minimized_impl(label); }

    // Runs `job` on the main thread's event loop. Callable from any thread;
    // false when the loop no longer takes jobs (the job is then dropped unrun).
    bool post_to_main(std::function<void()> job) { return post_to_main_impl(std::move(job)); }

    // Shows a modal save dialog on the main thread; the chosen path or none.
    std::optional<std::string> show_save_dialog(SaveDialogSpec const& spec) { return show_save_dialog_impl(spec); }

    // Starts a program with an argument list (never a shell) and leaves it
    // running. The "opener" setting replaces xdg-open for tests.
    Result<void> spawn_detached(std::vector<std::string> const& argv) { return spawn_detached_impl(argv); }

    // The launch's arguments, the program path first.
    std::vector<std::string> const& launch_arguments() const { return m_launch_arguments; }

protected:
    App(Settings settings, std::vector<std::string> launch_arguments)
        : m_settings(std::move(settings))
        , m_launch_arguments(std::move(launch_arguments))
    {
    }

    virtual Result<void> emit_impl(std::string_view event, Json const& payload) = 0;
    virtual bool has_window_impl(std::string_view label) const = 0;
    virtual Result<void> set_inner_size_impl(std::string_view label, uint32_t width, uint32_t height) = 0;
    virtual Result<void> set_outer_position_impl(std::string_view label, int32_t x, int32_t y) = 0;
    virtual Result<void> center_impl(std::string_view label) = 0;
    virtual Result<void> unminimize_impl(std::string_view label) = 0;
    virtual Result<void> show_impl(std::string_view label) = 0;
    virtual Result<void> set_focus_impl(std::string_view label) = 0;
    virtual Result<void> maximize_impl(std::string_view label) = 0;
    virtual Result<bool> is_minimized_impl(std::string_view label) = 0;
    virtual bool post_to_main_impl(std::function<void()> job) = 0;
    virtual std::optional<std::string> show_save_dialog_impl(SaveDialogSpec const& spec) = 0;
    virtual Result<void> spawn_detached_impl(std::vector<std::string> const& argv);

private:
    Settings m_settings;
    std::vector<std::string> m_launch_arguments;
};

// The filters of a dialog as the dialog commands take them:
// [{"name": ..., "extensions": [...]}].
Json dialog_filters_json(std::vector<DialogFilter> const& filters);

// ${XDG_DATA_HOME:-$HOME/.local/share}/com.pavix.desktop
std::filesystem::path app_data_dir();

}
