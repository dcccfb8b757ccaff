/*
 * Connects command names to the functions of the online module, so that each handler merely
 * unpacks its arguments, calls one function and turns the result into JSON. Functions that yield a
 * value have it converted, while those that yield only success or failure go through null_reply.
 * Binding stops at the first name the table refuses, and that error is returned with the earlier
 * bindings already made.
 */
#include "OnlineCommands.h"

#include "Contact.h"
#include "Editions.h"
#include "ProductPages.h"
#include "UpdateCheck.h"

#include <host/App.h>
#include <host/CommandTable.h>

namespace pavix {

Result<void> register_online_commands(CommandTable& table)
{
    using namespace online;
    // The inner TRY returns a failed check as the command's own error; the outer one ends the
    // registration.
    TRY(table.bind(inline_command("check_app_update", { arg::app() }), [](CommandCall& call) -> Result<Json> {
        return app_update_info_to_json(TRY(check_app_update(call.app.settings())));
    }));
    TRY(table.bind(inline_command("check_contact_access", { arg::app() }), [](CommandCall& call) -> Result<Json> {
        return Json(TRY(check_contact_access(call.app.settings())));
    }));
    TRY(table.bind(inline_command("send_contact_message", { arg::app(), arg::text("message"), arg::text("replyEmail") }),
        [](CommandCall& call) -> Result<Json> {
            return null_reply(send_contact_message(call.app.settings(), call.args.text("message"), call.args.text("replyEmail")));
        }));
    // The status function returns a plain value, so no error needs passing on here.
    TRY(table.bind(inline_command("distribution_status", { arg::app() }),
        [](CommandCall& call) -> Result<Json> { return distribution_status_to_json(distribution_status(call.app)); }));
    TRY(table.bind(inline_command("launch_web_edition", { arg::app() }),
        [](CommandCall& call) -> Result<Json> { return null_reply(launch_web_edition(call.app)); }));
    TRY(table.bind(inline_command("open_installed_apps_settings", { arg::app() }),
        [](CommandCall& call) -> Result<Json> { return null_reply(open_installed_apps_settings(call.app)); }));
    TRY(table.bind(inline_command("open_app_update_page", { arg::app(), arg::text("language") }),
        [](CommandCall& call) -> Result<Json> { return null_reply(open_app_update_page(call.app, call.args.text("language"))); }));
    TRY(table.bind(inline_command("open_latest_version_page", { arg::app(), arg::text("language") }),
        [](CommandCall& call) -> Result<Json> { return null_reply(open_latest_version_page(call.app, call.args.text("language"))); }));
    return {};
}

}
