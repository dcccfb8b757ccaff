#include "Capability.h"

#include <algorithm>
#include <string>

namespace pavix::host {

namespace {

using namespace std::literals;

constexpr std::string_view window_patterns[] = { "main"sv, "detached-*"sv, "tab-preview-*"sv };

// Sorted, so lookups can bisect. Of the window operations that change a
// window only closing, creating, focusing, moving, toggling the maximized
// state and letting the pointer pass through are here: resizing, showing,
// hiding, minimising and retitling from the page are not.
constexpr std::string_view commands[] = {
    "app|bundle_type"sv,
    "app|host_version"sv,
    "app|identifier"sv,
    "app|name"sv,
    "app|register_listener"sv,
    "app|remove_listener"sv,
    "app|supports_multiple_windows"sv,
    "app|version"sv,
    "dialog|message"sv,
    "dialog|open"sv,
    "dialog|save"sv,
    "event|emit"sv,
    "event|emit_to"sv,
    "event|listen"sv,
    "event|unlisten"sv,
    "fs|read_text_file"sv,
    "fs|write_text_file"sv,
    "image|from_bytes"sv,
    "image|from_path"sv,
    "image|new"sv,
    "image|rgba"sv,
    "image|size"sv,
    "menu|append"sv,
    "menu|create_default"sv,
    "menu|get"sv,
    "menu|insert"sv,
    "menu|is_checked"sv,
    "menu|is_enabled"sv,
    "menu|items"sv,
    "menu|new"sv,
    "menu|popup"sv,
    "menu|prepend"sv,
    "menu|remove"sv,
    "menu|remove_at"sv,
    "menu|set_accelerator"sv,
    "menu|set_as_app_menu"sv,
    "menu|set_as_help_menu_for_nsapp"sv,
    "menu|set_as_window_menu"sv,
    "menu|set_as_windows_menu_for_nsapp"sv,
    "menu|set_checked"sv,
    "menu|set_enabled"sv,
    "menu|set_icon"sv,
    "menu|set_text"sv,
    "menu|text"sv,
    "path|basename"sv,
    "path|dirname"sv,
    "path|extname"sv,
    "path|is_absolute"sv,
    "path|join"sv,
    "path|normalize"sv,
    "path|resolve"sv,
    "path|resolve_directory"sv,
    "resources|close"sv,
    "tray|get_by_id"sv,
    "tray|new"sv,
    "tray|remove_by_id"sv,
    "tray|set_icon"sv,
    "tray|set_icon_as_template"sv,
    "tray|set_icon_with_as_template"sv,
    "tray|set_menu"sv,
    "tray|set_show_menu_on_left_click"sv,
    "tray|set_temp_dir_path"sv,
    "tray|set_title"sv,
    "tray|set_tooltip"sv,
    "tray|set_visible"sv,
    "webview|create_webview_window"sv,
    "webview|get_all_webviews"sv,
    "webview|internal_toggle_devtools"sv,
    "webview|webview_position"sv,
    "webview|webview_size"sv,
    "window|activity_name"sv,
    "window|available_monitors"sv,
    "window|close"sv,
    "window|create"sv,
    "window|current_monitor"sv,
    "window|cursor_position"sv,
    "window|get_all_windows"sv,
    "window|inner_position"sv,
    "window|inner_size"sv,
    "window|internal_toggle_maximize"sv,
    "window|is_always_on_top"sv,
    "window|is_closable"sv,
    "window|is_decorated"sv,
    "window|is_enabled"sv,
    "window|is_focused"sv,
    "window|is_fullscreen"sv,
    "window|is_maximizable"sv,
    "window|is_maximized"sv,
    "window|is_minimizable"sv,
    "window|is_minimized"sv,
    "window|is_resizable"sv,
    "window|is_visible"sv,
    "window|monitor_from_point"sv,
    "window|outer_position"sv,
    "window|outer_size"sv,
    "window|primary_monitor"sv,
    "window|scale_factor"sv,
    "window|scene_identifier"sv,
    "window|set_focus"sv,
    "window|set_ignore_cursor_events"sv,
    "window|set_position"sv,
    "window|theme"sv,
    "window|title"sv,
};

}

bool label_matches(std::string_view label, std::string_view pattern)
{
    // Greedy matching with backtracking to the last star; linear enough for labels.
    size_t l = 0, p = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::span<std::string_view const> capability_window_patterns()
{
    return window_patterns;
}

std::span<std::string_view const> capability_commands()
{
    return commands;
}

bool capability_allows(std::string_view window_label, std::string_view command)
{
    // The host's own close hold, outside the framework table: the editor
    // windows' pages keep their unsaved text before the window goes.
    if (command == "window|hold_close")
        return window_label == "main" || label_matches(window_label, "detached-*");
    bool covered = std::any_of(std::begin(window_patterns), std::end(window_patterns),
        [&](std::string_view pattern) { return label_matches(window_label, pattern); });
    if (!covered)
        return false;
    // The host's own paint fence, outside the framework table: every page
    // may wait for its window to show what it drew.
    if (command == "window|await_paint")
        return true;
    return std::binary_search(std::begin(commands), std::end(commands), command);
}

std::string not_allowed_text(std::string_view command, std::string_view window_label)
{
    return std::string(command) + " not allowed for window " + std::string(window_label);
}

}
