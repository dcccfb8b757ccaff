#include "DirectoryWalk.h"

#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pavix::files {

namespace {

// One folder of the current path, its listing open while its entries are
// taken (sub-folders are walked while the parent's listing stays open).
struct WalkFrame {
    DIR* listing;
    std::string path;
    std::string relative_path;
};

class WalkStack {
public:
    ~WalkStack()
    {
        for (auto& frame : m_frames)
            ::closedir(frame.listing);
    }
    bool empty() const { return m_frames.empty(); }
    WalkFrame& top() { return m_frames.back(); }
    void push(WalkFrame frame) { m_frames.push_back(std::move(frame)); }
    void pop()
    {
        ::closedir(m_frames.back().listing);
        m_frames.pop_back();
    }

private:
    std::vector<WalkFrame> m_frames;
};

// Folders already entered, by device and inode: a folder reached twice
// (through a bind mount, say) is walked once and a mount loop ends.
using VisitedSet = std::set<std::pair<dev_t, ino_t>>;

std::string child_relative_path(WalkFrame const& frame, std::string_view name)
{
    if (frame.relative_path.empty())
        return std::string(name);
    return frame.relative_path + "/" + std::string(name);
}

bool cancelled(SearchContext const& context)
{
    return context.counter->load() != context.request_id;
}

// Opens a listing through `fd`, recording its folder as visited; null when the
// folder was entered before or cannot be listed.
DIR* open_unvisited_listing(int fd, VisitedSet& visited)
{
    if (fd < 0)
        return nullptr;
    struct stat info {};
    bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && visited.emplace(info.st_dev, info.st_ino).second;
    DIR* listing = usable ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return listing;
}

}

Result<void> search_directory_tree(SearchContext& context)
{
    if (cancelled(context))
        return Error { SEARCH_CANCELLED };
    VisitedSet visited;
    WalkStack stack;
    {
        int fd = ::open(context.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Error { io_error_text(IoError::from_errno(errno)) };
        DIR* listing = open_unvisited_listing(fd, visited);
        if (!listing)
            return Error { io_error_text(IoError::from_errno(errno)) };
        stack.push({ listing, context.root, {} });
    }

    std::string lower_name;
    while (!stack.empty()) {
        if (cancelled(context))
            return Error { SEARCH_CANCELLED };
        auto& frame = stack.top();
        // An error reading further entries ends this folder's listing.
        dirent* entry = ::readdir(frame.listing);
        if (!entry) {
            stack.pop();
            continue;
        }
        std::string_view raw_name = entry->d_name;
        // As in the folder listing, a name that is not UTF-8 is no hit, and
        // a folder of that name is not entered: no path below it is text.
        if (raw_name == "." || raw_name == ".." || !is_valid_utf8(raw_name))
            continue;
        int folder_fd = ::dirfd(frame.listing);
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_LNK)
            continue;
        bool is_directory = type == DT_DIR;
        // Not a link, so the entry is a folder exactly when the listing says so.
        if (is_directory && !context.show_ignored && is_ignored_name(raw_name))
            continue;

        lower_case_into(raw_name, lower_name);
        if (auto score = name_match_score(lower_name, context.lower_query)) {
            auto& collection = is_directory ? context.folders : context.files;
            // Hits that would be dropped at once are not built: building a
            // folder's hit lists that folder.
            if (collection.would_keep(*score, lower_name)) {
                DirectorySearchHit hit;
                auto path = path_join(frame.path, raw_name);
                hit.lower_name = lower_name;
                hit.lower_relative_path = lower_case(child_relative_path(frame, raw_name));
                hit.score = *score;
                hit.entry.is_directory = is_directory;
                hit.entry.has_children = is_directory && has_visible_children(path, context.show_ignored);
                hit.entry.name = std::string(raw_name);
                hit.entry.path = std::move(path);
                collection.offer(std::move(hit));
            }
        }

        if (!is_directory || cancelled(context))
            continue;
        // Never through a link, even one swapped in since the listing: the
        // folder then lies under the search folder by construction.
        int child_fd = ::openat(folder_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* child = open_unvisited_listing(child_fd, visited);
        if (!child)
            continue;
        auto child_path = path_join(frame.path, raw_name);
        auto child_relative = child_relative_path(frame, raw_name);
        stack.push({ child, std::move(child_path), std::move(child_relative) });
    }
    return {};
}

}
