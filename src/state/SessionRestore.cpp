#include "SessionRestore.h"

#include "AppStateFile.h"
#include "SessionStore.h"
#include "StateFolders.h"

#include <files/PathTests.h>

namespace fs = std::filesystem;

namespace pavix {

std::vector<std::string> collect_session_tab_ids(std::vector<SavedTabState> const& tabs)
{
    std::vector<std::string> ids;
    ids.reserve(tabs.size());
    for (auto const& tab : tabs)
        ids.push_back(tab.id);
    return ids;
}

std::optional<SavedTabState> load_session_tab(fs::path const& session_folder, SavedTabMetadata const& entry)
{
    // A tampered manifest must not make the restore open any other file.
    if (!is_content_file_name(entry.content_file))
        return std::nullopt;
    auto bytes = read_state_file(session_folder / TABS_FOLDER_NAME / entry.content_file);
    if (bytes.is_error() || !bytes.value())
        return std::nullopt;
    auto content = read_saved_tab_content_json(*bytes.value());
    if (content.is_error())
        return std::nullopt;
    SavedTabState tab;
    static_cast<TabFields&>(tab) = entry;
    tab.text = std::move(content.value().text);
    tab.saved_text = std::move(content.value().saved_text);
    tab.saved_text_is_text = content.value().saved_text_is_text;
    tab.text_on_disk = content.value().text_on_disk;
    tab.saved_text_on_disk = content.value().saved_text_on_disk;
    return tab;
}

namespace {

// Tabs that an older state file holds move into the store once, while the
// store has no manifest; on success the state file is saved without them.
void migrate_state_file_tabs(host::App& app, fs::path const& session_folder, SavedAppState const& state)
{
    if (entry_exists(session_folder / MANIFEST_FILE_NAME) || state.session_tabs.empty())
        return;
    SessionInput input { state.open_paths, state.active_path, {}, collect_session_tab_ids(state.session_tabs), state.active_tab_id };
    for (auto const& tab : state.session_tabs)
        input.tabs.push_back(&tab);
    if (write_session_store(session_folder, std::move(input)).is_error())
        return;
    (void)save_app_state(app, state);
}

}

SavedAppState assemble_saved_app_state(host::App& app)
{
    std::lock_guard guard(session_store_lock());
    SavedAppState state = load_app_state(app);
    auto folder = session_folder_path(app);
    if (folder.is_error())
        return state;
    migrate_state_file_tabs(app, folder.value(), state);

    auto manifest = read_session_manifest(folder.value() / MANIFEST_FILE_NAME);
    if (!manifest)
        return state;
    state.session_tabs.clear();
    std::set<std::string> unreadable;
    for (auto const& entry : manifest->tabs) {
        if (auto tab = load_session_tab(folder.value(), entry))
            state.session_tabs.push_back(std::move(*tab));
        else if (is_content_file_name(entry.content_file) && entry_exists(folder.value() / TABS_FOLDER_NAME / entry.content_file))
            unreadable.insert(entry.content_file);
    }
    // The page never sees these tabs, so its next save drops their entries
    // and the clean-up would delete their files: they go aside first. The
    // manifest stays as it was.
    (void)set_aside_unreadable_content_files(folder.value(), unreadable);
    state.open_paths = std::move(manifest->open_paths);
    state.active_path = std::move(manifest->active_path);
    std::optional<std::string> active;
    for (auto const& tab : state.session_tabs) {
        if (manifest->active_tab_id && tab.id == *manifest->active_tab_id) {
            active = manifest->active_tab_id;
            break;
        }
    }
    state.active_tab_id = std::move(active);
    return state;
}

Result<void> save_open_file_session_view_state(host::App& app, ViewStateInput const& input)
{
    std::lock_guard guard(session_store_lock());
    auto folder = TRY(session_folder_path(app));
    fs::path manifest_path = folder / MANIFEST_FILE_NAME;
    if (!entry_exists(manifest_path))
        (void)assemble_saved_app_state(app);

    auto read = read_manifest_file(manifest_path);
    // As with a session save: nothing stored is given up for a manifest that
    // cannot be read. This one names no tab, so an invalid manifest goes
    // aside with every content file.
    if (read.status == ManifestRead::Status::Unreadable)
        return Error { read.error };
    if (read.status == ManifestRead::Status::Invalid)
        TRY(set_aside_unreadable_session(folder, {}));
    SavedSessionManifest manifest = read.status == ManifestRead::Status::Read ? std::move(read.manifest) : SavedSessionManifest {};

    for (auto const& view : input.tabs) {
        for (auto& entry : manifest.tabs) {
            if (entry.id != view.id)
                continue;
            entry.scroll_top = view.scroll_top;
            entry.scroll_left = view.scroll_left;
            entry.selection_start = view.selection_start;
            entry.selection_end = view.selection_end;
            break;
        }
    }
    manifest.active_path = input.active_path && files::path_is_file(*input.active_path) ? input.active_path : std::nullopt;
    manifest.active_tab_id.reset();
    for (auto const& entry : manifest.tabs) {
        if (input.active_tab_id && entry.id == *input.active_tab_id) {
            manifest.active_tab_id = input.active_tab_id;
            break;
        }
    }
    return write_session_manifest(manifest_path, manifest);
}

}
