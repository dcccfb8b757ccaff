/*
 * Ties the names of the file commands, with their arguments, to the functions in pavix::files that
 * do the work, and shapes what those return into replies. A handler reads its arguments by the
 * names its binding declares, so the two must change together. Large texts take a longer path:
 * write_file_text_piece hands pieces to one store shared by the handlers, and
 * write_staged_file_text takes the text from it and saves it through the same function as
 * write_file_text. Reading texts, searching folders and choosing a save path are background
 * commands, the rest inline.
 */
#include "FilesCommands.h"

#include "DirectorySearch.h"
#include "DirectorySearchState.h"
#include "EntryCommands.h"
#include "FolderListing.h"
#include "SaveDialog.h"
#include "SinglePathCommands.h"
#include "StagedFileTexts.h"

#include <host/CommandTable.h>

#include <memory>

namespace pavix {

// A bind that fails ends the registration there, so the commands below it stay unbound.
Result<void> register_files_commands(CommandTable& table)
{
    // The return type is spelled out because TRY may return an error while the last statement
    // returns Json, and a lambda cannot deduce one type from both.
    TRY(table.bind(inline_command("path_kind", { arg::text("path") }),
        [](CommandCall& call) -> Result<Json> { return Json(TRY(files::path_kind(call.args.text("path")))); }));
    TRY(table.bind(inline_command("file_byte_length", { arg::text("path") }),
        [](CommandCall& call) { return files::file_byte_length(call.args.text("path")); }));
    TRY(table.bind(inline_command("file_fingerprint", { arg::text("path") }),
        [](CommandCall& call) { return files::file_fingerprint(call.args.text("path")); }));
    // In the background: reading and encoding a large file's text would hold the window.
    TRY(table.bind(background_command("read_file_text", { arg::text("path") }),
        [](CommandCall& call) -> Result<Json> { return Json(TRY(files::read_file_text(call.args.text("path")))); }));
    TRY(table.bind(background_command("read_file_text_piece", { arg::text("path"), arg::u64("start"), arg::u64("maxBytes") }),
        [](CommandCall& call) {
            return files::read_file_text_piece(call.args.text("path"), call.args.u64("start"), call.args.u64("maxBytes"));
        }));
    TRY(table.bind(inline_command("write_file_text", { arg::text("path"), arg::text("contents") }),
        [](CommandCall& call) { return null_reply(files::write_file_text(call.args.text("path"), call.args.text("contents"))); }));
    // A large text comes in pieces and is written whole by the save that names it.
    auto staged = std::make_shared<files::StagedFileTexts>();
    // The lambdas each copy the shared pointer, so the store outlives this function. Once a
    // window's page is gone, no save will come for the pieces it sent.
    table.on_page_gone([staged](std::string const& window) { staged->forget_window(window); });
    TRY(table.bind(inline_command("write_file_text_piece", { arg::text("path"), arg::flag("first"), arg::u64("start"), arg::text("text") }),
        [staged](CommandCall& call) -> Result<Json> {
            auto const& args = call.args;
            // The window's label goes along with the path, and the later save must come from the
            // same window and name the same path to ask for this text.
            uint64_t bytes = TRY(staged->append(call.window_label, args.text("path"), args.flag("first"), args.u64("start"), args.text("text")));
            Json out = Json::object();
            out.set("bytes", bytes);
            return out;
        }));
    TRY(table.bind(inline_command("write_staged_file_text", { arg::text("path"), arg::u64("bytes") }),
        [staged](CommandCall& call) -> Result<Json> {
            // A failed take returns here, before the target file is touched.
            auto contents = TRY(staged->take(call.window_label, call.args.text("path"), call.args.u64("bytes")));
            return null_reply(files::write_file_text(call.args.text("path"), contents));
        }));

    TRY(table.bind(inline_command("create_file", { arg::text("directory"), arg::text("name") }),
        [](CommandCall& call) { return null_reply(files::create_file(call.args.text("directory"), call.args.text("name"))); }));
    TRY(table.bind(inline_command("create_folder", { arg::text("directory"), arg::text("name") }),
        [](CommandCall& call) { return null_reply(files::create_folder(call.args.text("directory"), call.args.text("name"))); }));
    TRY(table.bind(inline_command("rename_path", { arg::text("path"), arg::text("newName") }),
        [](CommandCall& call) { return null_reply(files::rename_path(call.args.text("path"), call.args.text("newName"))); }));
    TRY(table.bind(inline_command("delete_path", { arg::text("path") }),
        [](CommandCall& call) { return null_reply(files::delete_path(call.args.text("path"))); }));
    TRY(table.bind(inline_command("reveal_in_explorer", { arg::text("path") }),
        [](CommandCall& call) { return null_reply(files::reveal_in_explorer(call.app, call.args.text("path"))); }));

    TRY(table.bind(inline_command("directory_children", { arg::text("path"), arg::flag("showIgnored") }), [](CommandCall& call) -> Result<Json> {
        auto children = TRY(files::directory_children(call.args.text("path"), call.args.flag("showIgnored")));
        return files::directory_children_to_json(children);
    }));
    // Runs on the task pool, so the walk never holds the main thread.
    TRY(table.bind(background_command("search_directory_entries",
                       { arg::window(), arg::state(), arg::text("path"), arg::text("query"), arg::flag("showIgnored"), arg::u64("requestId") }),
        [](CommandCall& call) -> Result<Json> {
            auto counter = call.state.counter(call.window_label);
            auto request_id = call.args.u64("requestId");
            // Raised before the walk starts, because the walk gets this same counter together with
            // its own id. While request 7 is still walking, request 8 from the same window raises
            // the counter, and the walk for 7 can see that it is no longer the latest.
            raise_search_counter(*counter, request_id);
            auto hits = TRY(files::run_directory_search(
                call.args.text("path"), call.args.text("query"), call.args.flag("showIgnored"), std::move(counter), request_id));
            // The same JSON form as directory_children gives, so the page can read both lists
            // alike.
            return files::directory_children_to_json(hits);
        }));
    // In the background, since a dialog can stay open as long as the user likes.
    TRY(table.bind(background_command("choose_save_path", { arg::window(), arg::text("defaultPath") }),
        [](CommandCall& call) { return files::choose_save_path(call.app, call.window_label, call.args.text("defaultPath")); }));
    return {};
}

}
