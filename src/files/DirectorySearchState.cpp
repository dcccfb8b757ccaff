/*
 * Hands out one shared counter per window label and raises counters without lowering them.
 */
#include "DirectorySearchState.h"

namespace pavix {

SearchCounter DirectorySearchState::counter(std::string_view window_label)
{
    std::lock_guard lock(m_mutex);
    auto it = m_counters.find(window_label);
    if (it == m_counters.end())
        it = m_counters.emplace(std::string(window_label), std::make_shared<std::atomic<uint64_t>>(0)).first;
    return it->second;
}

void raise_search_counter(std::atomic<uint64_t>& counter, uint64_t request_id)
{
    uint64_t current = counter.load();
    // A failed exchange reloads current, so a larger value stored meanwhile ends the loop.
    while (current < request_id && !counter.compare_exchange_weak(current, request_id)) { }
}

}
