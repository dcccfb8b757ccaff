#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pavix {

using SearchCounter = std::shared_ptr<std::atomic<uint64_t>>;

// Per window label, the newest directory-search request identifier that the
// window announced. Lives for the whole run; entries are never removed.
class DirectorySearchState {
public:
    // The label's counter, created at 0 the first time. The lock is held only
    // while the entry is found or made.
    SearchCounter counter(std::string_view window_label);

private:
    std::mutex m_mutex;
    std::map<std::string, SearchCounter, std::less<>> m_counters;
};

// Raises the counter to `request_id`, keeping the larger value.
void raise_search_counter(std::atomic<uint64_t>& counter, uint64_t request_id);

}
