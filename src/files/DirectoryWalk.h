#pragma once

#include "DirectorySearchState.h"
#include "SearchRanking.h"

#include <base/Result.h>

#include <string>

namespace pavix::files {

inline constexpr char const* SEARCH_CANCELLED = "DIRECTORY_SEARCH_CANCELLED";

// What one search request walks with; made before the walk and given up
// with the reply.
struct SearchContext {
    // The search folder exactly as the request gave it.
    std::string root;
    // The query without white space, lower-cased; never empty.
    std::string lower_query;
    bool show_ignored { false };
    SearchCounter counter;
    uint64_t request_id { 0 };
    SearchHitCollection files;
    SearchHitCollection folders;
};

// Walks the tree below `context.root` depth first in pre-order, offering the
// names that match to the collections. Links are never hits and never
// entered; a folder is entered once. Fails with the system's text when the
// search folder cannot be listed, and with SEARCH_CANCELLED as soon as the
// window's counter moves past the request.
Result<void> search_directory_tree(SearchContext& context);

}
