#pragma once

// A tab's text for the session sent in pieces, so that no single call
// carries tens of megabytes through the page's bridge: each piece is
// appended to the tab's staging file in editor-session/staged, and the
// session save that names the staged text takes it whole into the tab's
// content file. The stored session is untouched until then, so a save cut
// short anywhere leaves the last complete one readable.

#include <base/Json.h>
#include <base/Result.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pavix::host {
class App;
}

namespace pavix {

inline constexpr char const* STAGED_FOLDER_NAME = "staged";

// editor-session/staged/<SHA-256 of the id in hexadecimal>.part: the page
// names the tab, never the file.
std::filesystem::path staged_text_path(std::filesystem::path const& session_folder, std::string_view tab_id);

// Appends `piece` to the tab's staged text, which `first` starts afresh;
// answers the staged text's length in bytes. `start` is the byte at which
// the piece begins in the staged text: 0 for the first piece, and for every
// other exactly where the staged text ends, so a piece that arrives out of
// order, twice or after a lost one is refused rather than mixed in. A piece
// that is not the first needs a staged text begun before it.
Result<uint64_t> append_staged_text(std::filesystem::path const& session_folder, std::string_view tab_id, bool first, uint64_t start, std::string_view piece);

// The tab's staged text, which must be `bytes` long (the length the last
// piece answered) and UTF-8: a piece lost or added on the way is refused.
Result<std::string> read_staged_text(std::filesystem::path const& session_folder, std::string_view tab_id, uint64_t bytes);

// Removes every staged text: once a save has stored what it named, any
// other is what a save cut short left.
void remove_staged_texts(std::filesystem::path const& session_folder);

// The command body of save_session_text_piece: `{"bytes": length so far}`.
Result<Json> save_session_text_piece(host::App& app, std::string const& tab_id, bool first, uint64_t start, std::string const& piece);

}
