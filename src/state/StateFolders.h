#pragma once

#include <base/Result.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pavix::host {
class App;
}

namespace pavix {

// The three folders of the editor's own state. Each resolver creates its
// folder (0700) afresh on every call and fails with "unknown path" when the
// user's folders cannot be told, else with the system's error text.

// editor-state.json in the application data folder.
Result<std::filesystem::path> app_state_file_path(host::App& app);
// editor-session in the application data folder, with its tabs folder.
Result<std::filesystem::path> session_folder_path(host::App& app);
// .pavix in the home folder.
Result<std::filesystem::path> shared_folder_path(host::App& app);

// Creates `folder` and every missing folder above it, each 0700; an existing
// folder is no error.
Result<void> create_state_folders(std::filesystem::path const& folder);

// Replaces `target` with `text` and one line feed so that a reader sees the
// old file or the new one, never a part: a fresh temporary file (0600, never
// through a link) beside it is written, flushed to the disk and renamed over
// it; on any failure the temporary file is removed and the target kept.
Result<void> replace_file_atomically(std::filesystem::path const& target, std::string_view text);

// ".NAME.PID.NANOSECONDS.tmp" in the target's folder.
std::filesystem::path temporary_file_path(std::filesystem::path const& target);

// Nanoseconds since 1970 by the system clock; 0 before 1970.
unsigned __int128 nanoseconds_since_epoch();
// A 128-bit count in decimal.
std::string decimal_text(unsigned __int128 value);

// Flushes a folder's entries (renames and removals inside it) to the disk.
Result<void> flush_folder(std::filesystem::path const& folder);

inline constexpr char const* UNKNOWN_PATH_TEXT = "unknown path";
inline constexpr char const* INVALID_STATE_PATH_TEXT = "Invalid state path.";
inline constexpr char const* NOT_A_STATE_FILE_TEXT = "State file is not a regular file.";

}

namespace pavix {

// A state file's whole content; none when there is no entry of that name.
// Opened without blocking: a FIFO, socket or device in a state file's place
// is refused with NOT_A_STATE_FILE_TEXT, a folder with the system's text.
Result<std::optional<std::string>> read_state_file(std::filesystem::path const& path);

// Whether an entry of that name exists (a link counts, whatever it points to).
bool entry_exists(std::filesystem::path const& path);

}
