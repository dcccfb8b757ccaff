#pragma once

// The tab session store in editor-session: manifest.json lists the tabs in
// order without their texts; tabs/ holds one content file per tab, named by
// the digest of the tab's id and texts.

#include "SessionRecords.h"

#include <base/Result.h>

#include <filesystem>
#include <mutex>
#include <set>

namespace pavix::host {
class App;
}

namespace pavix {

inline constexpr char const* MANIFEST_FILE_NAME = "manifest.json";
inline constexpr char const* TABS_FOLDER_NAME = "tabs";

// Held by every reading and writing of the store: the session save runs on
// the task pool and must not interleave with a view save or a restore on the
// main thread. Recursive: a view save on a store without a manifest restores
// it first.
std::recursive_mutex& session_store_lock();

// 64 lower-case hexadecimal digits of SHA-256 over the id, a zero byte and
// the content record's JSON text, then ".json".
std::string content_file_name(std::string_view id, std::string_view content_json);

// Whether `name` is a bare content file name as the store forms it; no
// other name is ever opened from a manifest entry.
bool is_content_file_name(std::string_view name);

// The paths that name existing files (links followed), in order.
std::vector<std::string> existing_file_paths(std::vector<std::string> const& paths);

// What reading the manifest found.
struct ManifestRead {
    enum class Status {
        Missing,
        // The file is there but the system would not give its bytes.
        Unreadable,
        // The bytes do not read as a manifest.
        Invalid,
        Read,
    };
    Status status { Status::Missing };
    SavedSessionManifest manifest;
    std::string error;
};
ManifestRead read_manifest_file(std::filesystem::path const& manifest_path);

// The manifest, or none when it is missing, unreadable or invalid.
std::optional<SavedSessionManifest> read_session_manifest(std::filesystem::path const& manifest_path);
Result<void> write_session_manifest(std::filesystem::path const& manifest_path, SavedSessionManifest const& manifest);

// Before a manifest that does not read is replaced: moves it, and every
// content file that `kept` does not name, into a new folder inside tabs,
// where no clean-up looks, so no stored text goes without a trace.
Result<void> set_aside_unreadable_session(std::filesystem::path const& session_folder, std::set<std::string> const& kept);

// Moves the named content files of tabs into a new folder inside tabs, so
// that a file a restore could not read is never taken for one no entry
// needs and deleted by the next clean-up. Names already gone are passed over.
Result<void> set_aside_unreadable_content_files(std::filesystem::path const& session_folder, std::set<std::string> const& names);

std::set<std::string> collect_referenced_content_files(std::vector<SavedTabMetadata> const& entries);

struct SessionInput {
    std::vector<std::string> open_paths;
    std::optional<std::string> active_path;
    // The caller's tabs, which stay where they are: their texts may be large.
    std::vector<SavedTabState const*> tabs;
    std::vector<std::string> tab_order;
    std::optional<std::string> active_tab_id;
};

// Writes the given tabs' content files, merges them into the stored entries,
// orders the entries by `tab_order`, writes the manifest and removes the
// content files no entry names. The manifest as written, or the error text.
Result<SavedSessionManifest> write_session_store(std::filesystem::path const& session_folder, SessionInput input);

// The command body: keeps only paths of existing files, then stores.
Result<void> save_open_file_session(host::App& app, SessionInput input);

}
