/*
 * Takes a page call from its name to its reply. The command is looked up first, and its mode
 * decides whether decoding and handler run on the calling thread or together in a pool task. Both
 * ways share one function that turns decoding errors, handler errors and results into replies.
 * They differ in how an exception becomes an answer: caught here for inline commands, reported by
 * the pool for background ones.
 */
#include "Dispatcher.h"

#include <host/App.h>
#include <host/TaskPool.h>

#include <atomic>
#include <exception>
#include <memory>

namespace pavix {

Dispatcher::Dispatcher(CommandTable& table, host::TaskPool& pool, DirectorySearchState& state)
    : m_table(table)
    , m_pool(pool)
    , m_state(state)
{
}

std::string Dispatcher::not_found_text(std::string_view command)
{
    return "Command " + std::string(command) + " not found";
}

namespace {

// Decoding comes first, so a handler is not run with arguments that failed to decode. Exceptions
// pass through to the caller.
Reply run_handler(CommandTable::Entry const& entry, CommandTable const& table, host::App& app, DirectorySearchState& state,
    CallRequest const& request)
{
    auto args = decode_arguments(*entry.spec, request.body, request.from_window_webview, table);
    if (args.is_error())
        return Reply::failure(args.error().message);
    CommandCall call { entry.spec->name, app, request.window_label, state, args.release_value() };
    auto result = entry.handler(call);
    if (result.is_error())
        return Reply::failure(result.error().message);
    return Reply::success(result.value());
}

// Makes sure a background call is answered once, whatever happens to its task.
class OnceResponder {
public:
    explicit OnceResponder(Responder respond)
        : m_respond(std::move(respond))
    {
    }
    void operator()(Reply reply)
    {
        // The exchange returns the previous value, so just the first caller sees false and
        // answers, even when two threads arrive together.
        if (!m_done.exchange(true))
            m_respond(std::move(reply));
    }

private:
    Responder m_respond;
    std::atomic<bool> m_done { false };
};

}

bool Dispatcher::invoke(host::App& app, CallRequest request, Responder respond)
{
    auto const* entry = m_table.find(request.command);
    if (!entry)
        return false;

    if (entry->spec->mode == CommandMode::Inline) {
        // Set inside the try but sent after it, so an exception thrown by the responder is not
        // taken for a failure of the command and answered again.
        Reply reply;
        try {
            reply = run_handler(*entry, m_table, app, m_state, request);
        } catch (std::exception const& error) {
            reply = Reply::failure(std::string("command ") + request.command + " failed: " + error.what());
        } catch (...) {
            reply = Reply::failure(std::string("command ") + request.command + " failed");
        }
        respond(std::move(reply));
        return true;
    }

    // Shared because the task and its failure callback both hold it, and whichever comes first
    // answers.
    auto once = std::make_shared<OnceResponder>(std::move(respond));
    auto shared_request = std::make_shared<CallRequest>(std::move(request));
    // The task holds the dispatcher, the entry and the app without owning them, so all three must
    // stay alive until it has finished. The request is owned by the task, since this call returns
    // before it is read.
    m_pool.spawn(
        [this, entry, &app, once, shared_request](uint64_t) {
            (*once)(run_handler(*entry, m_table, app, m_state, *shared_request));
        },
        [once](std::string const& text) { (*once)(Reply::failure(text)); });
    return true;
}

}
