/*
 * Stores the tabs' texts in content files named by digest, and a manifest that says which file
 * belongs to which tab. A save reads the old manifest, writes the content files of the tabs it was
 * given, merges their entries into the stored ones and replaces the manifest. Only after that does
 * it delete content files that no entry names, so a save cut short before the new manifest is in
 * place does not delete files the old one needs. A manifest that does not parse is moved aside
 * with its files, not overwritten. The functions that take a folder or a path do not lock; their
 * callers hold session_store_lock around the whole sequence.
 */
#include "SessionStore.h"

#include "SessionTextPieces.h"
#include "StateFolders.h"

#include <base/ErrorText.h>
#include <base/Sha256.h>
#include <files/PathTests.h>
#include <files/Unicode.h>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pavix {

std::recursive_mutex& session_store_lock()
{
    // Created on the first call; the language guarantees this happens once even when several
    // threads arrive together.
    static std::recursive_mutex lock;
    return lock;
}

std::string content_file_name(std::string_view id, std::string_view content_json)
{
    Sha256 hash;
    hash.update(id);
    // The zero byte separates the two parts: without it, id "ab" with content "c" would hash like
    // id "a" with content "bc". The explicit length is needed because a plain "\0" literal would
    // give an empty view.
    hash.update(std::string_view("\0", 1));
    hash.update(content_json);
    return hash.finish_hex() + ".json";
}

bool is_content_file_name(std::string_view name)
{
    constexpr std::string_view suffix = ".json";
    // Exactly 69 characters: 64 digits and the suffix. The size test comes first so that
    // substr(64) stays in range.
    if (name.size() != 64 + suffix.size() || name.substr(64) != suffix)
        return false;
    for (char c : name.substr(0, 64)) {
        // Upper-case digits fail too. As slashes and dots cannot pass, the name joined to the tabs
        // folder stays inside it.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::vector<std::string> existing_file_paths(std::vector<std::string> const& paths)
{
    std::vector<std::string> kept;
    for (auto const& path : paths) {
        if (files::path_is_file(path))
            kept.push_back(path);
    }
    return kept;
}

ManifestRead read_manifest_file(fs::path const& manifest_path)
{
    ManifestRead result;
    auto content = read_state_file(manifest_path);
    if (content.is_error()) {
        result.status = ManifestRead::Status::Unreadable;
        result.error = content.error().message;
        return result;
    }
    // A read that succeeds without a value means there is no file. The status stays Missing and
    // the manifest empty, so a first save starts from no tabs.
    if (!content.value())
        return result;
    auto manifest = read_session_manifest_json(*content.value());
    if (manifest.is_error()) {
        result.status = ManifestRead::Status::Invalid;
        result.error = manifest.error().text();
        return result;
    }
    result.status = ManifestRead::Status::Read;
    result.manifest = manifest.release_value();
    return result;
}

std::optional<SavedSessionManifest> read_session_manifest(fs::path const& manifest_path)
{
    // Missing, unreadable and invalid look alike to the caller here. Code that goes on to replace
    // the manifest needs read_manifest_file to tell them apart.
    auto read = read_manifest_file(manifest_path);
    if (read.status != ManifestRead::Status::Read)
        return std::nullopt;
    return std::move(read.manifest);
}

Result<void> write_session_manifest(fs::path const& manifest_path, SavedSessionManifest const& manifest)
{
    return replace_file_atomically(manifest_path, saved_session_manifest_to_json(manifest).dump());
}

std::set<std::string> collect_referenced_content_files(std::vector<SavedTabMetadata> const& entries)
{
    std::set<std::string> names;
    for (auto const& entry : entries)
        names.insert(entry.content_file);
    return names;
}

namespace {

// The direct entries of tabs/ that are files (links followed) with a name
// ending in ".json" that `kept` does not hold: the content files no entry
// names. Temporary files and folders are never among them.
std::vector<std::string> unreferenced_content_files(fs::path const& tabs_folder, std::set<std::string> const& kept)
{
    std::vector<std::string> names;
    DIR* folder = ::opendir(tabs_folder.c_str());
    // A folder that cannot be opened gives an empty list, so nothing is moved or deleted.
    if (!folder)
        return names;
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !files::is_valid_utf8(name))
            continue;
        // The length test keeps size() - 5 from wrapping around for short names such as "a".
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0 || kept.count(name))
            continue;
        struct stat info;
        // A folder whose name ends in ".json" is dropped here, as is a link whose target is gone.
        if (::stat((tabs_folder / name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        names.push_back(std::move(name));
    }
    ::closedir(folder);
    return names;
}

Error rename_error(int code)
{
    return Error { io_error_text_from_errno(code) };
}

// A new folder "unreadable-session-<nanoseconds>" inside tabs.
Result<fs::path> make_aside_folder(fs::path const& tabs)
{
    for (int attempt = 0;; ++attempt) {
        // The clock is read again on each attempt, so a name that is taken is followed by a later
        // one.
        fs::path aside = tabs / ("unreadable-session-" + std::to_string(static_cast<unsigned long long>(nanoseconds_since_epoch())));
        // mkdir fails on an existing name, so the folder returned is new and moves into it
        // overwrite nothing. Only its owner can enter it.
        if (::mkdir(aside.c_str(), 0700) == 0)
            return aside;
        // Only a taken name is retried, nine attempts in all (0 to 8); any other error ends the
        // loop at once.
        if (errno != EEXIST || attempt == 8)
            return rename_error(errno);
    }
}

}

Result<void> set_aside_unreadable_session(fs::path const& session_folder, std::set<std::string> const& kept)
{
    fs::path tabs = session_folder / TABS_FOLDER_NAME;
    fs::path aside = TRY(make_aside_folder(tabs));
    // The content files go first: until the manifest itself has moved, the
    // next save finds it again and sets aside what is left.
    for (auto const& name : unreferenced_content_files(tabs, kept)) {
        // The first failed move ends the function with the manifest still in place. Files already
        // moved stay in the aside folder.
        if (::rename((tabs / name).c_str(), (aside / name).c_str()) != 0)
            return rename_error(errno);
    }
    if (::rename((session_folder / MANIFEST_FILE_NAME).c_str(), (aside / MANIFEST_FILE_NAME).c_str()) != 0)
        return rename_error(errno);
    (void)flush_folder(tabs);
    (void)flush_folder(session_folder);
    return {};
}

Result<void> set_aside_unreadable_content_files(fs::path const& session_folder, std::set<std::string> const& names)
{
    // Returning early avoids leaving an empty aside folder behind.
    if (names.empty())
        return {};
    fs::path tabs = session_folder / TABS_FOLDER_NAME;
    fs::path aside = TRY(make_aside_folder(tabs));
    for (auto const& name : names) {
        // A file that is already gone is no failure here, unlike in set_aside_unreadable_session.
        if (::rename((tabs / name).c_str(), (aside / name).c_str()) != 0 && errno != ENOENT)
            return rename_error(errno);
    }
    (void)flush_folder(tabs);
    return {};
}

namespace {

// The saved text stored for a tab before this save, for a tab that keeps it.
Result<std::string> stored_saved_text(fs::path const& tabs_folder, SavedTabMetadata const* entry, std::string const& id)
{
    // The entry is null for a tab that was never stored. That case, a malformed name and a file
    // that does not read all fall through to the error below.
    if (entry && is_content_file_name(entry->content_file)) {
        auto bytes = read_state_file(tabs_folder / entry->content_file);
        if (!bytes.is_error() && bytes.value()) {
            auto content = read_saved_tab_content_json(*bytes.value());
            // A tab stored without its text or its saved text has no saved text in the store.
            if (!content.is_error() && !content.value().text_on_disk && !content.value().saved_text_on_disk)
                return content.value().saved_text_is_text ? std::move(content.value().text) : std::move(content.value().saved_text);
        }
    }
    // An error stops the save; going on with an empty saved text would replace the stored one for
    // good.
    return Error { "The stored saved text of tab " + id + " cannot be read." };
}

}

// The tabs are passed as pointers, so the caller's objects must outlive the call. The caller also
// holds session_store_lock.
Result<SavedSessionManifest> write_session_store(fs::path const& session_folder, SessionInput input)
{
    fs::path tabs_folder = session_folder / TABS_FOLDER_NAME;
    TRY(create_state_folders(tabs_folder));

    fs::path manifest_path = session_folder / MANIFEST_FILE_NAME;
    auto previous = read_manifest_file(manifest_path);
    // Stored text that cannot be accounted for is never given up: a manifest
    // the system will not hand over stops the save, and one that does not
    // read is set aside below rather than replaced.
    if (previous.status == ManifestRead::Status::Unreadable)
        return Error { previous.error };

    // A missing or invalid manifest leaves this list empty, so only the tabs given now can appear
    // in the new one.
    std::vector<SavedTabMetadata> working = std::move(previous.manifest.tabs);
    // Holds positions, not pointers, because the list grows below and may move its elements. If an
    // id occurs twice, emplace keeps the first.
    std::unordered_map<std::string, size_t> first_with_id;
    for (size_t i = 0; i < working.size(); ++i)
        first_with_id.emplace(working[i].id, i);

    // Without a path or a fingerprint the file's text could not be found again.
    for (auto const* tab : input.tabs) {
        // Both checking loops run over all tabs before the first content file is written, so a
        // refused save changes no stored tab.
        if (tab->path && tab->disk_fingerprint)
            continue;
        if (tab->text_on_disk)
            return Error { "Tab " + tab->id + " is stored without its text, so it needs its file's path and fingerprint." };
        if (tab->saved_text_on_disk)
            return Error { "Tab " + tab->id + " is stored without its saved text, so it needs its file's path and fingerprint." };
    }
    for (auto const* tab : input.tabs) {
        if (tab->text_staged && (tab->text_on_disk || !tab->text.empty()))
            return Error { "Tab " + tab->id + " is sent with a staged text and a text of its own." };
    }
    for (auto const* tab : input.tabs) {
        std::string staged;
        // Points at the caller's text to avoid copying it, or at the staged text, which must live
        // as long as this pointer.
        std::string const* text = &tab->text;
        if (tab->text_staged) {
            staged = TRY(read_staged_text(session_folder, tab->id, *tab->text_staged));
            text = &staged;
        }
        std::string kept;
        std::string const* saved_text = &saved_text_of(*tab, *text);
        // The stored saved text is fetched only when no other flag already says where the saved
        // text comes from.
        if (tab->saved_text_kept && !tab->saved_text_is_text && !tab->text_on_disk && !tab->saved_text_on_disk) {
            auto found = first_with_id.find(tab->id);
            // This must come before the tab's entry is replaced below, since the old entry is what
            // names the file holding the saved text.
            kept = TRY(stored_saved_text(tabs_folder, found == first_with_id.end() ? nullptr : &working[found->second], tab->id));
            saved_text = &kept;
        }
        // The order decides when both flags are set: text_on_disk wins and no text is stored.
        std::string content_json = tab->text_on_disk ? saved_tab_content_on_disk_json()
            : tab->saved_text_on_disk                 ? saved_tab_content_saved_on_disk_json(*text)
                                                      : saved_tab_content_to_json(*text, *saved_text);
        std::string name = content_file_name(tab->id, content_json);
        // Changed content gets a new name, so the file the old manifest points to is left alone
        // until the clean-up at the end.
        TRY(replace_file_atomically(tabs_folder / name, content_json));

        SavedTabMetadata entry;
        // Copies only the TabFields part; the texts stay out of the manifest entry.
        static_cast<TabFields&>(entry) = *tab;
        entry.content_file = std::move(name);
        if (auto found = first_with_id.find(entry.id); found != first_with_id.end()) {
            working[found->second] = std::move(entry);
        } else {
            // The size before the push is the new entry's position, and the id is read before the
            // entry is moved away.
            first_with_id.emplace(entry.id, working.size());
            working.push_back(std::move(entry));
        }
    }

    SavedSessionManifest manifest;
    manifest.open_paths = std::move(input.open_paths);
    manifest.active_path = std::move(input.active_path);
    // The order list also decides which tabs survive. With A and B stored, C given and the order
    // C, A, the manifest lists C and A, and B's file is removed at the end. Ids without an entry
    // are skipped.
    for (auto const& id : input.tab_order) {
        if (auto found = first_with_id.find(id); found != first_with_id.end())
            manifest.tabs.push_back(working[found->second]);
    }
    for (auto const& entry : manifest.tabs) {
        // The active id is kept only if its tab made it into the manifest; otherwise none is
        // active.
        if (input.active_tab_id && entry.id == *input.active_tab_id) {
            manifest.active_tab_id = input.active_tab_id;
            break;
        }
    }

    // Includes the files just written, so setting the old session aside leaves them in place.
    auto referenced = collect_referenced_content_files(manifest.tabs);
    if (previous.status == ManifestRead::Status::Invalid)
        TRY(set_aside_unreadable_session(session_folder, referenced));

    // The content files' names reach the disk before the manifest that
    // names them, and the manifest before the files it drops are removed.
    (void)flush_folder(tabs_folder);
    // The new session takes effect here. A failure returns before any file is deleted, so an
    // earlier manifest still has its content files.
    TRY(write_session_manifest(manifest_path, manifest));
    (void)flush_folder(session_folder);

    // A failed removal is ignored: the file is still unreferenced at the next save, which tries
    // again.
    for (auto const& name : unreferenced_content_files(tabs_folder, referenced))
        (void)::unlink((tabs_folder / name).c_str());
    // What this save named is stored; any other staged text is a save's cut short.
    remove_staged_texts(session_folder);
    return manifest;
}

Result<void> save_open_file_session(host::App& app, SessionInput input)
{
    // Taken before the paths are checked and held until the store is written, so no restore or
    // view save comes in between.
    std::lock_guard guard(session_store_lock());
    input.open_paths = existing_file_paths(input.open_paths);
    // Only the active path is cleared when its file is gone. The tabs are not filtered, so a tab
    // whose file was deleted keeps its stored text.
    if (input.active_path && !files::path_is_file(*input.active_path))
        input.active_path.reset();
    auto folder = TRY(session_folder_path(app));
    TRY(write_session_store(folder, std::move(input)));
    return {};
}

}
