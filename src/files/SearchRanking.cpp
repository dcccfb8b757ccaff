/*
 * Scores how well a name matches a query and keeps the best hits in a heap of bounded size. A walk
 * can score a name, ask `would_keep` whether building the hit is worthwhile, and then `offer` it;
 * `take_sorted` ends the search. Heap, final sort and replacement test share the order of
 * `search_hit_is_better`, so they agree on which hit is worst.
 */
#include "SearchRanking.h"

#include "Unicode.h"

#include <algorithm>

namespace pavix::files {

namespace {

bool is_separator(unsigned char c)
{
    return c == ' ' || c == '-' || c == '.' || c == '/' || c == '\\' || c == '_';
}

// std::push_heap and friends keep the greatest element on top; "greater"
// here means worse, so the worst hit is on top.
struct WorseOnTop {
    bool operator()(DirectorySearchHit const& a, DirectorySearchHit const& b) const { return search_hit_is_better(a, b); }
};

}

// Matching is greedy and never goes back to try a later occurrence. For the query "rm" and the
// name "read-me.md", r at 0 gives 40, m at 5 follows a separator and gives 32, the gap of 4 costs
// 4, and the ten characters cost 5: the score is 63.
std::optional<int64_t> name_match_score(std::string_view name, std::string_view query)
{
    int64_t score = 0;
    size_t search_start = 0;
    std::optional<size_t> previous_end;
    size_t q = 0;
    while (q < query.size()) {
        size_t query_length;
        char32_t wanted = decode_code_point(query, q, query_length);
        std::optional<size_t> found;
        size_t offset = search_start;
        size_t name_length = 1;
        if (query_length == 1) {
            // ASCII: a byte search finds the same character, since no byte of
            // a longer sequence is ASCII.
            auto at = name.find(static_cast<char>(wanted), search_start);
            if (at != std::string_view::npos) {
                found = at;
                name_length = 1;
            }
        } else {
            while (offset < name.size()) {
                char32_t c = decode_code_point(name, offset, name_length);
                if (c == wanted) {
                    found = offset;
                    break;
                }
                offset += name_length;
            }
        }
        if (!found)
            return std::nullopt;
        size_t p = *found;
        if (p == 0)
            score += 40;
        else if (is_separator(static_cast<unsigned char>(name[p - 1])))
            score += 32;
        else
            score += 10;
        // The first character has no predecessor and so no gap. Later ones gain 18 when adjacent,
        // or lose the gap in bytes, at most 12, so one long gap cannot outweigh everything else.
        if (previous_end) {
            if (p == *previous_end)
                score += 18;
            else
                score -= static_cast<int64_t>(std::min<size_t>(p - *previous_end, 12));
        }
        previous_end = p + query_length;
        search_start = *previous_end;
        q += query_length;
    }
    // Longer names lose half their character count, rounded down, up to 40 from 80 characters on.
    score -= static_cast<int64_t>(std::min<size_t>(code_point_count(name) / 2, 40));
    return score;
}

bool search_hit_is_better(DirectorySearchHit const& a, DirectorySearchHit const& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (int order = a.lower_name.compare(b.lower_name); order != 0)
        return order < 0;
    return a.lower_relative_path < b.lower_relative_path;
}

// True is a promise only while there is room or the keys beat the worst hit; on a full tie of
// score and name, `offer` may still drop the hit.
bool SearchHitCollection::would_keep(int64_t score, std::string_view lower_name) const
{
    if (m_hits.size() < m_limit)
        return true;
    // With a limit of 0 the heap stays empty, so this must come before `front()` is read.
    if (m_limit == 0)
        return false;
    auto const& worst = m_hits.front();
    if (score != worst.score)
        return score > worst.score;
    // Equal names are decided by the relative path, which is not built yet.
    return lower_name <= std::string_view(worst.lower_name);
}

void SearchHitCollection::offer(DirectorySearchHit hit)
{
    if (m_hits.size() < m_limit) {
        m_hits.push_back(std::move(hit));
        std::push_heap(m_hits.begin(), m_hits.end(), WorseOnTop {});
        return;
    }
    if (m_limit == 0 || !search_hit_is_better(hit, m_hits.front()))
        return;
    // `pop_heap` moves the worst hit to the back, where the new one overwrites it, and `push_heap`
    // restores the order; the size stays at the limit.
    std::pop_heap(m_hits.begin(), m_hits.end(), WorseOnTop {});
    m_hits.back() = std::move(hit);
    std::push_heap(m_hits.begin(), m_hits.end(), WorseOnTop {});
}

void sort_search_hits(std::vector<DirectorySearchHit>& hits)
{
    std::stable_sort(hits.begin(), hits.end(), search_hit_is_better);
}

// A heap is only partly ordered, so the hits need a full sort. The collection is left empty and
// can be filled again.
std::vector<DirectorySearchHit> SearchHitCollection::take_sorted()
{
    auto hits = std::move(m_hits);
    m_hits.clear();
    sort_search_hits(hits);
    return hits;
}

}
