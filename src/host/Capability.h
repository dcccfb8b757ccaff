#pragma once

#include <span>
#include <string_view>

namespace pavix::host {

// Which framework commands ("group|name") a window may call, by its label.
// One capability covers the labels "main", "detached-*" and "tab-preview-*";
// a label that matches none of them may call no framework command. The
// program's own commands are outside the capability.
bool capability_allows(std::string_view window_label, std::string_view command);

// Whether a label matches a window pattern, where "*" matches any run of
// characters (also an empty one).
bool label_matches(std::string_view label, std::string_view pattern);

std::span<std::string_view const> capability_window_patterns();
std::span<std::string_view const> capability_commands();

// "window|set_size not allowed for window tab-preview-1"
std::string not_allowed_text(std::string_view command, std::string_view window_label);

}
