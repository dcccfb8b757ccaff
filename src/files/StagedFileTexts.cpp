/*
 * Gathers a text piece by piece under its window and path, then hands it over once and forgets it.
 * A misplaced piece or a wrong final length drops the whole text, so the sender must begin again
 * with a first piece.
 */
#include "StagedFileTexts.h"

namespace pavix::files {

Result<uint64_t> StagedFileTexts::append(std::string const& window, std::string const& path, bool first, uint64_t start, std::string_view piece)
{
    if (first && start != 0)
        return Error { "The first piece of the text for " + path + " must start at byte 0." };
    auto key = std::make_pair(window, path);
    if (first)
        m_texts[key].clear();
    auto found = m_texts.find(key);
    if (found == m_texts.end())
        return Error { "The text for " + path + " was not begun." };
    if (found->second.size() != start) {
        // The length is noted before `erase`, which invalidates `found`. With 10 bytes staged, a
        // piece starting at 8 or 12 ends up here.
        std::string ends = std::to_string(found->second.size());
        m_texts.erase(found);
        return Error { "A piece of the text for " + path + " starts at byte " + std::to_string(start) + ", but the staged text ends at byte " + ends + "." };
    }
    found->second.append(piece);
    return static_cast<uint64_t>(found->second.size());
}

void StagedFileTexts::forget_window(std::string const& window)
{
    // Pairs sort by window first, so a window's texts lie side by side and one range erase removes
    // them.
    auto first = m_texts.lower_bound(std::make_pair(window, std::string()));
    auto last = first;
    while (last != m_texts.end() && last->first.first == window)
        ++last;
    m_texts.erase(first, last);
}

Result<std::string> StagedFileTexts::take(std::string const& window, std::string const& path, uint64_t bytes)
{
    auto found = m_texts.find(std::make_pair(window, path));
    if (found == m_texts.end())
        return Error { "The text for " + path + " was not begun." };
    std::string text = std::move(found->second);
    m_texts.erase(found);
    if (text.size() != bytes)
        return Error { "The text for " + path + " did not arrive whole." };
    return text;
}

}
