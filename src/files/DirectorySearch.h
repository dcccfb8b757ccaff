#pragma once

#include "FolderListing.h"
#include "DirectorySearchState.h"

#include <base/Result.h>

#include <string>
#include <vector>

namespace pavix::files {

// The blocking body of a directory search: checks the request, walks the
// tree and answers the file hits, best first, then the folder hits.
Result<std::vector<DirectoryChild>> run_directory_search(std::string const& path, std::string const& query, bool show_ignored,
    SearchCounter counter, uint64_t request_id);

}
