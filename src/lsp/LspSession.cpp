/*
 * Holds one short conversation with a language server to obtain the diagnostics of a single
 * document. The calling thread starts the server and does all the writing: handshake, document
 * text, farewell. A reader thread parses the server's output and hands the relevant messages back
 * as events through LspEventChannel. Each wait is bounded by a step limit and by an overall
 * deadline, and running out of time gives an empty list, not an error. SessionResources stops the
 * server and the reader however the session ends.
 */
#include "LspSession.h"

#include "LspFraming.h"
#include "LspToolStatus.h"

#include <base/ErrorText.h>
#include <files/PathTests.h>
#include <host/App.h>
#include <host/Process.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace pavix::lsp {

using Clock = std::chrono::steady_clock;

// The lock is released before the notification, so the woken receiver does not run straight into a
// held mutex.
void LspEventChannel::send(LspReaderEvent event)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_ready.notify_one();
}

// Events already queued can still be received after closing.
void LspEventChannel::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

std::optional<LspReaderEvent> LspEventChannel::receive_until(Clock::time_point deadline, bool& closed)
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping and after each wake-up, so an event sent earlier is
    // not missed. Even a deadline already past returns a queued event.
    m_ready.wait_until(lock, deadline, [this] { return !m_events.empty() || m_closed; });
    closed = false;
    // Queued events go before the closed flag, so what the reader sent just before it ended is
    // still delivered. `closed` stays false on a plain time-out.
    if (!m_events.empty()) {
        LspReaderEvent event = std::move(m_events.front());
        m_events.pop_front();
        return event;
    }
    closed = m_closed;
    return std::nullopt;
}

LspSessionLimits lsp_session_limits(host::App& app)
{
    LspSessionLimits limits;
    if (auto text = app.settings().get("lsp.session-limit-ms")) {
        uint64_t value = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be a positive number: "5000ms", "0" or a value beyond 64 bits leaves
        // the default in place.
        if (error == std::errc() && end == text->data() + text->size() && value > 0)
            limits.overall = std::chrono::milliseconds(value);
    }
    return limits;
}

// "main.c" gives ".", "/main.c" gives "/" and "/src/main.c" gives "/src". The root needs its own
// case because the cut would otherwise leave an empty string.
std::string document_folder(std::string const& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// One message of the protocol: a request when it has an id, else a
// notification. Keys stay in this order, so servers see the same bytes.
static Json rpc_message(std::optional<int> id, char const* method, Json params)
{
    Json message = Json::object();
    if (id)
        message.set("id", *id);
    message.set("jsonrpc", "2.0");
    message.set("method", method);
    message.set("params", std::move(params));
    return message;
}

Json initialize_message(std::string const& root_uri)
{
    Json publish = Json::object();
    publish.set("relatedInformation", false);
    Json text_document = Json::object();
    text_document.set("publishDiagnostics", std::move(publish));
    Json capabilities = Json::object();
    capabilities.set("textDocument", std::move(text_document));
    Json client = Json::object();
    client.set("name", "Pavix");
    Json folder = Json::object();
    folder.set("name", "workspace");
    folder.set("uri", root_uri);
    Json folders = Json::array();
    folders.push(std::move(folder));
    Json params = Json::object();
    params.set("capabilities", std::move(capabilities));
    params.set("clientInfo", std::move(client));
    // Null tells the server that there is no parent process for it to watch.
    params.set("processId", Json());
    params.set("rootUri", root_uri);
    params.set("workspaceFolders", std::move(folders));
    // is_initialize_reply looks for this id, so the two must change together.
    return rpc_message(1, "initialize", std::move(params));
}

Json initialized_message()
{
    return rpc_message(std::nullopt, "initialized", Json::object());
}

Json did_open_message(std::string const& uri, std::string const& language_id, std::string const& text)
{
    Json document = Json::object();
    document.set("languageId", language_id);
    document.set("text", text);
    document.set("uri", uri);
    // One version is enough, as the session opens the document once and sends no edits.
    document.set("version", 1);
    Json params = Json::object();
    params.set("textDocument", std::move(document));
    return rpc_message(std::nullopt, "textDocument/didOpen", std::move(params));
}

Json shutdown_message()
{
    // The id differs from that of initialize, so the reply to this request cannot pass for the
    // handshake reply.
    return rpc_message(2, "shutdown", Json());
}

Json exit_message()
{
    return rpc_message(std::nullopt, "exit", Json());
}

namespace {

bool is_initialize_reply(Json const& message)
{
    Json const* id = message.get("id");
    return id && id->kind() == Json::Kind::PosInt && id->as_u64() == 1;
}

// Reads the server's output until it ends, a read fails or the session
// signals `wake`; a descendant that keeps the pipe open cannot hold it.
void lsp_reader_loop(std::shared_ptr<LspEventChannel> channel, int output, int wake)
{
    LspMessageReader reader([output, wake](char* buffer, size_t capacity) -> Result<size_t, IoError> {
        while (true) {
            pollfd polls[2] = { { output, POLLIN, 0 }, { wake, POLLIN, 0 } };
            // No time-out is needed, since writing to `wake` ends the wait.
            if (::poll(polls, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return IoError::from_errno(errno);
            }
            // Tested before the output, so a server that keeps writing cannot delay the end. Zero
            // bytes reads as end of input.
            if (polls[1].revents)
                return size_t(0);
            // Hang-up and error flags count as readiness too; the read then delivers what is left
            // in the pipe and finally returns 0.
            if (!polls[0].revents)
                continue;
            ssize_t got = ::read(output, buffer, capacity);
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return IoError::from_errno(errno);
        }
    });
    while (true) {
        auto outcome = reader.next();
        // End of input and read failures both stop the loop; the session sees only that the
        // channel has closed.
        if (outcome.kind != LspReadOutcome::Kind::Message)
            break;
        if (is_initialize_reply(outcome.message)) {
            channel->send({ true, {} });
        } else if (auto list = parse_publish_diagnostics(outcome.message)) {
            channel->send({ false, std::move(*list) });
        }
    }
    ::close(output);
    // Closing wakes a waiting session at once instead of letting it sleep until its deadline.
    channel->close();
}

// Ends a session's server and reader on every path: the process group is
// killed and reaped, the reader woken and joined.
struct SessionResources {
    host::ChildProcess server;
    std::thread reader;
    int wake { -1 };

    // The order matters. The reader must be joined before its std::thread is destroyed, or the
    // program terminates, and `wake` must stay open until then because the reader polls it. The
    // join cannot hang on a silent pipe, as the wake signal comes first.
    ~SessionResources()
    {
        server.kill_and_reap();
        if (wake >= 0) {
            // An eventfd accepts only writes of a full 8-byte integer.
            uint64_t one = 1;
            (void)!::write(wake, &one, sizeof one);
        }
        if (reader.joinable())
            reader.join();
        if (wake >= 0)
            ::close(wake);
    }
};

}

Result<std::vector<Diagnostic>> run_lsp_session(LanguageServerLaunch const& launch, std::string const& path,
    std::string const& text, LspSessionLimits limits)
{
    auto const started = Clock::now();
    auto const overall = started + limits.overall;
    if (!files::path_is_file(launch.program) && !command_on_path(launch.program))
        return Error { launch.program + NOT_FOUND_SUFFIX };

    auto child_path = child_path_value(launch.extra_path_dirs, host::environment_path());
    std::string executable = launch.program;
    if (launch.program.find('/') == std::string::npos) {
        // A bare name is looked up on the PATH meant for the child, so a server found only in the
        // launch's extra folders can be started. Without such a PATH, the current environment's is
        // used.
        auto found = host::find_on_path_in(launch.program, child_path ? child_path : host::environment_path());
        if (!found)
            return Error { io_error_text(IoError::program_not_found()) };
        executable = *found;
    }
    std::string root_uri = file_uri(document_folder(path));
    std::string document_uri = file_uri(path);

    host::SpawnOptions options;
    options.program = executable;
    // The server sees the name as it was configured, even when the executable was resolved to a
    // full path.
    options.argv.push_back(launch.program);
    options.argv.insert(options.argv.end(), launch.args.begin(), launch.args.end());
    options.input = host::ChildStream::Pipe;
    options.output = host::ChildStream::Pipe;
    options.path = child_path;

    // Declared before the spawn, so each later return, including those on errors, runs the
    // cleanup.
    SessionResources session;
    session.server = TRY(host::spawn_process(options));
    if (session.server.input() < 0)
        return Error { "Failed to open language server stdin." };
    if (session.server.output() < 0)
        return Error { "Failed to open language server stdout." };
    // With a blocking pipe, a server that stops reading would hold a large write past the
    // deadline.
    int input = session.server.input();
    ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) | O_NONBLOCK);

    session.wake = ::eventfd(0, EFD_CLOEXEC);
    if (session.wake < 0)
        return Error { "failed to spawn thread: " + io_error_text_from_errno(errno) };
    // Shared ownership is needed: this local is destroyed before `session`, whose destructor joins
    // the reader, so the reader's own copy keeps the channel alive until it ends.
    auto channel = std::make_shared<LspEventChannel>();
    // From here the descriptor belongs to the reader, which closes it when its loop ends; if the
    // thread cannot start, the handler below closes it.
    int output = session.server.take_output();
    try {
        session.reader = std::thread(lsp_reader_loop, channel, output, session.wake);
    } catch (std::system_error const& error) {
        ::close(output);
        return Error { std::string("failed to spawn thread: ") + error.what() };
    }

    // A write that the server does not take before the overall bound ends
    // the session like a time-out.
    std::vector<Diagnostic> nothing;
    // Nothing returned means that the message was written and the session goes on. A value is the
    // session's final result, to be returned as it is.
    auto send = [&](Json const& message) -> std::optional<Result<std::vector<Diagnostic>>> {
        auto written = write_lsp_message(input, message, overall);
        if (written.is_error()) {
            if (written.error().timed_out)
                return Result<std::vector<Diagnostic>>(nothing);
            return Result<std::vector<Diagnostic>>(Error { written.error().text });
        }
        return std::nullopt;
    };
    // Computed anew for each wait. With a step limit of 5 s and an overall limit of 20 s, a wait
    // begun at 17 s ends at 20 s, not 22 s.
    auto wait_deadline = [&] { return std::min(Clock::now() + limits.wait, overall); };

    if (auto ended = send(initialize_message(root_uri)))
        return std::move(*ended);
    // The protocol requires the initialize reply before the client sends anything further.
    // Diagnostics that arrive earlier are discarded, and each one restarts the step limit but not
    // the overall one.
    while (true) {
        bool closed = false;
        auto event = channel->receive_until(wait_deadline(), closed);
        // A time-out and a server that has ended its output are treated alike: no diagnostics, no
        // error.
        if (!event)
            return nothing;
        if (event->initialize_reply)
            break;
    }
    if (auto ended = send(initialized_message()))
        return std::move(*ended);
    if (auto ended = send(did_open_message(document_uri, launch.language_id, text)))
        return std::move(*ended);
    std::vector<Diagnostic> result;
    while (true) {
        bool closed = false;
        auto event = channel->receive_until(wait_deadline(), closed);
        if (!event)
            break;
        if (event->initialize_reply)
            continue;
        // The first list after the handshake is final, even if empty; later ones are not awaited.
        result = std::move(event->diagnostics);
        break;
    }
    // The farewell gets at most half a second and never exceeds the overall limit. Its failures
    // are ignored and the shutdown reply is not awaited, because the result is already known and
    // the cleanup kills the server anyway.
    auto farewell = std::min(overall, Clock::now() + std::chrono::milliseconds(500));
    (void)write_lsp_message(input, shutdown_message(), farewell);
    (void)write_lsp_message(input, exit_message(), farewell);
    return result;
}

// The path selects the server and names the document, but the server is sent `text`, which may
// differ from the file on disk.
Result<std::vector<Diagnostic>> collect_lsp_diagnostics(host::App& app, std::string const& path, std::string const& text,
    LspSessionLimits limits)
{
    auto launch = resolve_language_server(app, path);
    if (!launch)
        return Error { NO_SERVER_TEXT };
    return run_lsp_session(*launch, path, text, limits);
}

}
