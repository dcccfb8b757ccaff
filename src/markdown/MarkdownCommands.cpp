/*
 * Binds two commands that each take a url argument; a failed parse or fetch returns early through
 * TRY and becomes the command's error.
 */
#include "MarkdownCommands.h"

#include <host/App.h>
#include <host/CommandTable.h>
#include <host/Settings.h>
#include <net/ImageFetch.h>
#include <net/WebUrl.h>

namespace pavix {

Result<void> register_markdown_commands(CommandTable& table)
{
    TRY(table.bind(inline_command("open_markdown_web_link", { arg::text("url") }), [](CommandCall& call) -> Result<Json> {
        // Parsing comes first, so a refused address starts no process.
        auto url = TRY(net::parse_web_url(call.args.text("url")));
        // The serialisation is one argument of the opener; no shell sees it.
        return null_reply(call.app.spawn_detached({ call.app.settings().get_or("opener", "xdg-open"), url.href() }));
    }));
    TRY(table.bind(background_command("fetch_markdown_image", { arg::text("url") }), [](CommandCall& call) -> Result<Json> {
        // Read at call time, not when the command is bound.
        net::ImageClientSettings settings { call.app.settings().get_or("http.ca-file", "") };
        return Json(TRY(net::fetch_image_as_data_url(call.args.text("url"), settings)));
    }));
    return {};
}

}
