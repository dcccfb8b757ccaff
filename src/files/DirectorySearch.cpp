/*
 * Answers one directory-search request: refuses a superseded or malformed one, walks the tree into
 * two hit collections, and returns plain entries, files before folders. The shared counter must
 * equal the request's identifier at the start, and the walk compares it again as it goes, so a
 * newer announcement ends an older search.
 */
#include "DirectorySearch.h"

#include "DirectoryWalk.h"
#include "PathTests.h"
#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>

#include <cerrno>
#include <cstdlib>

namespace pavix::files {

namespace {

void append_entries(std::vector<DirectoryChild>& out, std::vector<DirectorySearchHit> hits)
{
    for (auto& hit : hits)
        out.push_back(std::move(hit.entry));
}

}

Result<std::vector<DirectoryChild>> run_directory_search(std::string const& path, std::string const& query, bool show_ignored,
    SearchCounter counter, uint64_t request_id)
{
    if (counter->load() != request_id)
        return Error { SEARCH_CANCELLED };
    TRY(refuse_nul_in_path(path));
    if (!path_is_folder(path))
        return Error { "Path is not a directory." };
    auto normalized = remove_white_space(query);
    // A query of nothing but white space succeeds with an empty list. The path checks above come
    // first, so a bad path fails even then.
    if (normalized.empty())
        return std::vector<DirectoryChild> {};
    // The walk stays below the search folder by never following a link; the
    // canonical form is still taken so a folder that cannot be resolved fails
    // as it should.
    char* canonical = ::realpath(path.c_str(), nullptr);
    if (!canonical)
        return Error { io_error_text(IoError::from_errno(errno)) };
    std::free(canonical);

    SearchContext context;
    context.root = path;
    context.lower_query = lower_case(normalized);
    context.show_ignored = show_ignored;
    context.counter = std::move(counter);
    context.request_id = request_id;
    TRY(search_directory_tree(context));

    std::vector<DirectoryChild> reply;
    reply.reserve(context.files.size() + context.folders.size());
    append_entries(reply, context.files.take_sorted());
    append_entries(reply, context.folders.take_sorted());
    return reply;
}

}
