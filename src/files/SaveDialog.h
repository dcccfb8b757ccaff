#pragma once

#include <base/Json.h>
#include <base/Result.h>
#include <host/App.h>

#include <string>

namespace pavix::files {

// The save dialog's settings for a document at `default_path` (or a bare
// default name): the "Text" filter, the path's last name proposed and its
// parent folder, when not empty, to start in.
host::SaveDialogSpec save_dialog_spec(std::string const& window_label, std::string const& default_path);

// Shows the dialog on the main thread and waits for its answer on the calling
// (pool) thread: the chosen path, or null when cancelled. A chosen path that
// is not UTF-8 is refused with CHOSEN_PATH_NOT_UTF8_TEXT.
inline constexpr char const* CHOSEN_PATH_NOT_UTF8_TEXT = "The chosen path is not valid UTF-8 text.";
Result<Json> choose_save_path(host::App& app, std::string const& window_label, std::string const& default_path);

}
