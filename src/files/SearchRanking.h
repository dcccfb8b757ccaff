#pragma once

#include "FolderListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::files {

inline constexpr size_t SEARCH_HIT_LIMIT = 300;

// How well a lower-cased name matches a lower-cased, non-empty query: every
// query character must occur in the name in order, each at its first
// occurrence after the previous one. None when the name does not match.
std::optional<int64_t> name_match_score(std::string_view lower_name, std::string_view lower_query);

// One entry of the tree that matched the query.
struct DirectorySearchHit {
    std::string lower_name;
    std::string lower_relative_path;
    DirectoryChild entry;
    int64_t score { 0 };
};

// Higher score first, then smaller lower-cased name, then smaller lower-cased
// relative path (both byte-wise).
bool search_hit_is_better(DirectorySearchHit const& a, DirectorySearchHit const& b);

// Keeps the best SEARCH_HIT_LIMIT hits offered to it: a heap with the worst
// hit on top, so a full collection takes a hit only when it is strictly
// better than the worst one held.
class SearchHitCollection {
public:
    explicit SearchHitCollection(size_t limit = SEARCH_HIT_LIMIT)
        : m_limit(limit)
    {
    }

    // Whether a hit with these keys would be kept; lets the walk skip
    // building hits that would be dropped at once.
    bool would_keep(int64_t score, std::string_view lower_name) const;
    void offer(DirectorySearchHit hit);

    // The hits, best first (a stable sort of what is held).
    std::vector<DirectorySearchHit> take_sorted();
    size_t size() const { return m_hits.size(); }

private:
    size_t m_limit;
    std::vector<DirectorySearchHit> m_hits;
};

void sort_search_hits(std::vector<DirectorySearchHit>& hits);

}
