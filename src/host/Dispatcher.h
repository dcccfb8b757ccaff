#pragma once

#include "ArgDecoder.h"
#include "CommandTable.h"

#include <functional>
#include <string>

namespace pavix::host {
class App;
class TaskPool;
}

namespace pavix {

// The files subsystem's directory-search state; the dispatcher only hands
// it on to the commands that ask for it.
class DirectorySearchState;

// One call of a page command as the host hands it over.
struct CallRequest {
    std::string command;
    CallBody body;
    std::string window_label;
    // False when the calling web view is not the single web view of a window.
    bool from_window_webview { true };
};

// The answer: `ok` with the compact JSON result, or the failure text as a
// JSON string.
struct Reply {
    bool ok { false };
    std::string json;

    static Reply success(Json const& value) { return { true, value.dump() }; }
    static Reply failure(std::string_view text) { return { false, json_quote(text) }; }
};

// Called exactly once per call, from the main thread for inline commands and
// from a pool thread for background ones.
using Responder = std::function<void(Reply)>;

// The one entry of the page's own commands: finds the command by its exact
// name, decodes its arguments in declaration order, runs it inline or on the
// task pool, and answers through the responder.
class Dispatcher {
public:
    Dispatcher(CommandTable& table, host::TaskPool& pool, DirectorySearchState& state);

    // False when no bound command has that name (the host then answers with
    // `not_found_text`); the responder is not called in that case.
    bool invoke(host::App& app, CallRequest request, Responder respond);

    static std::string not_found_text(std::string_view command);

    CommandTable& table() { return m_table; }
    DirectorySearchState& search_state() { return m_state; }

private:
    CommandTable& m_table;
    host::TaskPool& m_pool;
    DirectorySearchState& m_state;
};

}
