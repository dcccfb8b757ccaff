#include "CommandTable.h"

namespace pavix {

namespace {

using K = ArgKind;
constexpr auto I = CommandMode::Inline;
constexpr auto B = CommandMode::Background;

std::vector<CommandSpec> build_specs()
{
    return {
        // Files, folders and directory search.
        { "path_kind", { { "path", K::Text } }, I },
        { "file_byte_length", { { "path", K::Text } }, I },
        { "file_fingerprint", { { "path", K::Text } }, I },
        { "read_file_text", { { "path", K::Text } }, I },
        { "write_file_text", { { "path", K::Text }, { "contents", K::Text } }, I },
        { "create_file", { { "directory", K::Text }, { "name", K::Text } }, I },
        { "create_folder", { { "directory", K::Text }, { "name", K::Text } }, I },
        { "rename_path", { { "path", K::Text }, { "newName", K::Text } }, I },
        { "delete_path", { { "path", K::Text } }, I },
        { "reveal_in_explorer", { { "path", K::Text } }, I },
        { "directory_children", { { "path", K::Text }, { "showIgnored", K::Flag } }, I },
        { "search_directory_entries",
            { { "window", K::InjectedWindow }, { "state", K::InjectedState }, { "path", K::Text }, { "query", K::Text },
                { "showIgnored", K::Flag }, { "requestId", K::U64 } },
            B },
        { "cancel_directory_search", { { "window", K::InjectedWindow }, { "state", K::InjectedState }, { "requestId", K::U64 } }, I },
        { "choose_save_path", { { "window", K::InjectedWindow }, { "defaultPath", K::Text } }, B },
        { "initial_file_paths", {}, I },

        // Editor state, sessions and settings.
        { "saved_app_state", { { "app", K::InjectedApp } }, I },
        { "save_open_file_session",
            { { "app", K::InjectedApp }, { "paths", K::TextList }, { "activePath", K::OptionalText },
                { "tabs", K::RecordList, "SavedTabState" }, { "tabOrder", K::TextList }, { "activeTabId", K::OptionalText } },
            I },
        { "save_open_file_session_view_state",
            { { "app", K::InjectedApp }, { "tabs", K::RecordList, "SavedTabViewState" }, { "activePath", K::OptionalText },
                { "activeTabId", K::OptionalText } },
            I },
        { "save_window_geometry",
            { { "app", K::InjectedApp }, { "width", K::U32 }, { "height", K::U32 }, { "x", K::I32 }, { "y", K::I32 },
                { "maximized", K::Flag } },
            I },
        { "save_workspace_state", { { "app", K::InjectedApp }, { "workspacePath", K::OptionalText }, { "sidebarWidth", K::U32 } }, I },
        { "read_shared_editor_settings", { { "app", K::InjectedApp }, { "sourceChannel", K::Text } }, I },
        { "write_shared_editor_settings",
            { { "app", K::InjectedApp }, { "sourceChannel", K::Text }, { "settings", K::TextMap }, { "legacyCompatible", K::OptionalFlag } },
            I },
        { "installed_font_families", {}, I },

        // Language-server diagnostics and tool packs.
        { "lsp_tool_status", { { "toolId", K::Text } }, I },
        { "lsp_pack_status", { { "app", K::InjectedApp }, { "toolId", K::Text } }, I },
        { "install_lsp_pack", { { "app", K::InjectedApp }, { "toolId", K::Text } }, I },
        { "uninstall_lsp_pack", { { "app", K::InjectedApp }, { "toolId", K::Text } }, I },
        { "lsp_diagnostics", { { "app", K::InjectedApp }, { "path", K::Text }, { "text", K::Text } }, B },

        // Online services and editions.
        { "fetch_markdown_image", { { "url", K::Text } }, B },
        { "open_markdown_web_link", { { "url", K::Text } }, I },
        { "check_app_update", {}, I },
        { "check_contact_access", {}, I },
        { "send_contact_message", { { "message", K::Text }, { "replyEmail", K::Text } }, I },
        { "distribution_status", { { "app", K::InjectedApp } }, I },
        { "launch_web_edition", {}, I },
        { "open_installed_apps_settings", {}, I },
        { "open_app_update_page", { { "language", K::Text } }, I },
        { "open_latest_version_page", { { "language", K::Text } }, I },
    };
}

}

CommandTable::CommandTable() = default;

std::vector<CommandSpec> const& CommandTable::specs()
{
    static std::vector<CommandSpec> const table = build_specs();
    return table;
}

CommandSpec const* CommandTable::find_spec(std::string_view name)
{
    for (auto const& spec : specs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

bool CommandTable::bind(std::string_view name, CommandHandler handler)
{
    auto const* spec = find_spec(name);
    if (!spec || m_bound.find(name) != m_bound.end())
        return false;
    m_bound.emplace(std::string(name), Entry { spec, std::move(handler) });
    return true;
}

void CommandTable::set_record_reader(std::string_view record, RecordReader reader)
{
    m_readers[std::string(record)] = std::move(reader);
}

CommandTable::Entry const* CommandTable::find(std::string_view name) const
{
    auto it = m_bound.find(name);
    return it == m_bound.end() ? nullptr : &it->second;
}

RecordReader const* CommandTable::record_reader(std::string_view record) const
{
    auto it = m_readers.find(record);
    return it == m_readers.end() ? nullptr : &it->second;
}

}
