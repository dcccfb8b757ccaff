#pragma once

#include "LspLanguages.h"
#include "LspRecords.h"

#include <base/Result.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pavix::host {
class App;
}

namespace pavix::lsp {

// What the reader passes to the session: the reply to initialize, or the
// list of one publish-diagnostics notification.
struct LspReaderEvent {
    bool initialize_reply { false };
    std::vector<Diagnostic> diagnostics;
};

// Unbounded, in order; a receiver gets every event sent before it learns
// that the channel is closed.
class LspEventChannel {
public:
    void send(LspReaderEvent event);
    void close();
    // The next event by the deadline; none on a time-out or once closed and
    // empty (`closed` then says which).
    std::optional<LspReaderEvent> receive_until(std::chrono::steady_clock::time_point deadline, bool& closed);

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<LspReaderEvent> m_events;
    bool m_closed { false };
};

struct LspSessionLimits {
    // Each wait for an event, counted again after each event that does not
    // end it.
    std::chrono::milliseconds wait { 8000 };
    // The whole session, writes blocked on the server included.
    std::chrono::milliseconds overall { 60000 };
};

// The limits of the application: the overall bound from the setting
// "lsp.session-limit-ms" when it holds a positive number.
LspSessionLimits lsp_session_limits(host::App& app);

// One conversation: the server for `path` is started, told about `text`,
// and the first diagnostics it publishes are returned; an empty list when
// it answers nothing in time.
Result<std::vector<Diagnostic>> collect_lsp_diagnostics(host::App& app, std::string const& path, std::string const& text,
    LspSessionLimits limits);
Result<std::vector<Diagnostic>> run_lsp_session(LanguageServerLaunch const& launch, std::string const& path,
    std::string const& text, LspSessionLimits limits);

// The folder part of a document path: "." without one, "/" for a name in
// the root.
std::string document_folder(std::string const& path);

// The messages the session writes, members sorted by key.
Json initialize_message(std::string const& root_uri);
Json initialized_message();
Json did_open_message(std::string const& uri, std::string const& language_id, std::string const& text);
Json shutdown_message();
Json exit_message();

inline constexpr char const* NO_SERVER_TEXT = "No language server is configured for this file.";
inline constexpr char const* NOT_FOUND_SUFFIX = " was not found on PATH. Install the language server first.";

}
