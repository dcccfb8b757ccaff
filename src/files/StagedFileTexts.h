#pragma once

#include <base/Result.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace pavix::files {

// A file's new text sent in pieces (`write_file_text_piece`) ahead of the
// save that names it (`write_staged_file_text`), so that no single call
// carries a large text through the bridge. The pieces are kept in memory,
// one staged text for each window and path; the file itself is untouched
// until the save writes the whole text as `write_file_text` does.
class StagedFileTexts {
public:
    // Appends `piece` to the text staged for `path` by `window`, which
    // `first` starts afresh; answers its length in bytes. `start` is the
    // byte where the piece begins: 0 for the first, and for every other
    // exactly where the staged text ends, so a piece out of place is refused.
    Result<uint64_t> append(std::string const& window, std::string const& path, bool first, uint64_t start, std::string_view piece);

    // Takes the staged text, which must be `bytes` long; it is dropped either way.
    Result<std::string> take(std::string const& window, std::string const& path, uint64_t bytes);

    // Drops every text `window` staged: its page is gone.
    void forget_window(std::string const& window);

private:
    std::map<std::pair<std::string, std::string>, std::string> m_texts;
};

}
