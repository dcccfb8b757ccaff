#include "FilesCommands.h"

#include "DirectorySearch.h"
#include "DirectorySearchState.h"
#include "EntryCommands.h"
#include "FolderListing.h"
#include "SaveDialog.h"
#include "SinglePathCommands.h"

#include <host/CommandTable.h>

namespace pavix {

namespace {

Result<Json> null_or_error(Result<void> result)
{
    if (result.is_error())
        return result.release_error();
    return Json();
}

}

void register_files_commands(CommandTable& table)
{
    table.bind("path_kind", [](CommandCall& call) -> Result<Json> { return Json(TRY(files::path_kind(call.args.text("path")))); });
    table.bind("file_byte_length", [](CommandCall& call) { return files::file_byte_length(call.args.text("path")); });
    table.bind("file_fingerprint", [](CommandCall& call) { return files::file_fingerprint(call.args.text("path")); });
    table.bind("read_file_text", [](CommandCall& call) -> Result<Json> {
        return Json(TRY(files::read_file_text(call.args.text("path"))));
    });
    table.bind("write_file_text", [](CommandCall& call) {
        return null_or_error(files::write_file_text(call.args.text("path"), call.args.text("contents")));
    });

    table.bind("create_file", [](CommandCall& call) {
        return null_or_error(files::create_file(call.args.text("directory"), call.args.text("name")));
    });
    table.bind("create_folder", [](CommandCall& call) {
        return null_or_error(files::create_folder(call.args.text("directory"), call.args.text("name")));
    });
    table.bind("rename_path", [](CommandCall& call) {
        return null_or_error(files::rename_path(call.args.text("path"), call.args.text("newName")));
    });
    table.bind("delete_path", [](CommandCall& call) { return null_or_error(files::delete_path(call.args.text("path"))); });
    table.bind("reveal_in_explorer", [](CommandCall& call) {
        return null_or_error(files::reveal_in_explorer(call.app, call.args.text("path")));
    });

    table.bind("directory_children", [](CommandCall& call) -> Result<Json> {
        auto children = TRY(files::directory_children(call.args.text("path"), call.args.flag("showIgnored")));
        return files::directory_children_to_json(children);
    });
    // Runs on the task pool, so the walk never holds the main thread.
    table.bind("search_directory_entries", [](CommandCall& call) -> Result<Json> {
        auto counter = call.state.counter(call.window_label);
        auto request_id = call.args.u64("requestId");
        raise_search_counter(*counter, request_id);
        auto hits = TRY(files::run_directory_search(call.args.text("path"), call.args.text("query"), call.args.flag("showIgnored"),
            std::move(counter), request_id));
        return files::directory_children_to_json(hits);
    });
    table.bind("choose_save_path", [](CommandCall& call) {
        return files::choose_save_path(call.app, call.window_label, call.args.text("defaultPath"));
    });
}

}
