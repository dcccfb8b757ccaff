// A stand-in language server for the session tests. It reads the initialize
// request, takes its scenario from the last name of the root folder, and
// records in that folder what it was given: argv.txt (one argument a line),
// path.txt (its PATH), pids.txt (its own process id and its children's) and
// received.bin (every byte read from standard input).
#include <base/Json.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace pavix;

namespace {

std::string g_root;
// Stays -1 until main knows the root folder. Until then read_message copies nothing, so main adds
// the first frame to the record itself.
int g_received = -1;

void append_file(std::string const& name, std::string const& text)
{
    // O_APPEND lets the grandchild scenario add a second line to pids.txt. The folder must already
    // exist, and when the open fails the record is simply not written.
    int fd = ::open((g_root + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

void write_out(std::string const& bytes)
{
    size_t done = 0;
    // A pipe may take just part of the bytes, so each round goes on from what was already written.
    while (done < bytes.size()) {
        ssize_t rc = ::write(1, bytes.data() + done, bytes.size() - done);
        if (rc <= 0) {
            if (rc < 0 && errno == EINTR)
                continue;
            // A failed write, such as to a closed pipe with SIGPIPE ignored, ends the process with
            // status 3. The loops that publish without end have no other way out of their own.
            std::_Exit(3);
        }
        done += static_cast<size_t>(rc);
    }
}

std::string frame(std::string const& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void send(std::string const& body)
{
    write_out(frame(body));
}

// Bytes read but not yet handed out. They last across calls because one read can bring several
// frames or just a part of one.
std::string g_buffer;

// One whole frame's body from standard input; exits at its end.
std::string read_message()
{
    while (true) {
        size_t header_end = g_buffer.find("\r\n\r\n");
        if (header_end != std::string::npos) {
            // Takes the number after the first colon, so Content-Length must be the first header.
            // For "Content-Length: 5" the blank line is found at 17, the body starts at 21 and the
            // whole frame is 26 bytes.
            size_t length = std::strtoul(g_buffer.c_str() + g_buffer.find(':') + 1, nullptr, 10);
            if (g_buffer.size() >= header_end + 4 + length) {
                std::string body = g_buffer.substr(header_end + 4, length);
                g_buffer.erase(0, header_end + 4 + length);
                return body;
            }
        }
        char chunk[65536];
        ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // The end of input and a read error both end the process with status 0, which is how drain
        // finishes.
        if (got <= 0)
            std::_Exit(0);
        if (g_received >= 0)
            (void)!::write(g_received, chunk, static_cast<size_t>(got));
        g_buffer.append(chunk, static_cast<size_t>(got));
    }
}

std::string decode_uri_path(std::string const& uri)
{
    std::string text = uri.substr(std::string("file://").size());
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 1) {
            out.push_back(static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            // Together with the loop's own step this passes all three characters of an escape, so
            // "%20" gives one space.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// An empty message gives an empty list. Any other text goes into the JSON unescaped, so it must
// hold no quotes or backslashes.
std::string diagnostics(std::string const& uri, std::string const& message)
{
    std::string list = message.empty()
        ? ""
        : R"({"range":{"start":{"line":0,"character":1},"end":{"line":0,"character":2}},"severity":1,"code":7,"message":")"
            + message + R"(","source":"fake"})";
    return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":")" + uri + R"(","diagnostics":[)" + list + "]}}";
}

// One error on each of the first `count` lines, characters 0 to 3.
std::string many_diagnostics(std::string const& uri, int count)
{
    std::string list;
    for (int line = 0; line < count; ++line) {
        if (line)
            list += ',';
        list += R"({"range":{"start":{"line":)" + std::to_string(line) + R"(,"character":0},"end":{"line":)" + std::to_string(line)
            + R"(,"character":3}},"severity":1,"message":"error )" + std::to_string(line) + R"(","source":"fake"})";
    }
    return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":")" + uri + R"(","diagnostics":[)" + list + "]}}";
}

// The id is fixed rather than copied from the request, so the client has to send initialize with
// id 1.
constexpr char const* REPLY = R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{}}})";
constexpr char const* LOG = R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"type":3,"message":"busy"}})";

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Unlike drain, this never reads and so never notices the end of input. The process stays until a
// signal ends it.
[[noreturn]] void idle_forever()
{
    while (true)
        ::pause();
}

// Reads and drops everything until the input ends.
[[noreturn]] void drain()
{
    while (true)
        read_message();
}

}

int main(int argc, char** argv)
{
    std::string initialize = [] {
        // Nothing is recorded before the root is known.
        return read_message();
    }();
    auto parsed = json_parse(initialize);
    if (parsed.is_error())
        return 2;
    Json const* root = parsed.value().get("params")->get("rootUri");
    g_root = decode_uri_path(root->as_string());
    // A root of /tmp/docs/normal gives "normal". A name that no branch below knows ends in status
    // 1.
    std::string scenario = g_root.substr(g_root.rfind('/') + 1);
    // The first frame was read before this file could be opened, so it is built again from its
    // body and written here.
    g_received = ::open((g_root + "/received.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)!::write(g_received, frame(initialize).data(), frame(initialize).size());
    std::string args;
    for (int i = 0; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    append_file("argv.txt", args);
    char const* path = std::getenv("PATH");
    // Written without a newline, so that the tests can compare the whole file with the expected
    // PATH.
    append_file("path.txt", path ? path : "(none)");
    append_file("pids.txt", std::to_string(::getpid()) + "\n");
    std::string uri = "file://" + g_root + "/a.c";

    // These scenarios share the usual conversation: answer initialize, read two messages, then
    // publish. Those without a branch of their own, such as "node" and "cpp-pack", publish their
    // own name as the message.
    if (scenario == "normal" || scenario == "init-error" || scenario == "other-document" || scenario == "empty-first"
        || scenario == "reply-publish-exit" || scenario == "id1-after-open" || scenario == "config-request"
        || scenario == "two-in-one" || scenario == "byte-by-byte" || scenario == "node" || scenario == "cpp-pack"
        || scenario == "go-pack" || scenario == "java-pack" || scenario == "many") {
        if (scenario == "init-error")
            send(R"({"id":1,"jsonrpc":"2.0","error":{"code":-32603,"message":"no"}})");
        else if (scenario == "two-in-one")
            write_out(frame(LOG) + frame(REPLY));
        else if (scenario == "byte-by-byte") {
            // One write for each byte lets the client meet a frame cut at any place, inside the
            // header as well as the body.
            for (char c : frame(REPLY))
                write_out(std::string(1, c));
        } else
            send(REPLY);
        read_message();  // initialized
        read_message();  // didOpen
        if (scenario == "empty-first") {
            send(diagnostics(uri, ""));
            // The tests expect "[]" here, so the first list must count even though it is empty.
            send(diagnostics(uri, "later"));
        } else if (scenario == "other-document") {
            // The address is not that of the opened file, yet the tests expect this message to be
            // reported.
            send(diagnostics("file:///elsewhere/b.c", "other"));
        } else if (scenario == "reply-publish-exit") {
            send(diagnostics(uri, "last words"));
            return 0;
        } else if (scenario == "id1-after-open") {
            // Five repeats with 2 s after each delay the diagnostics by 10 s, which is longer than
            // the tests see a silent server waited for.
            for (int i = 0; i < 5; ++i) {
                send(R"({"id":1,"jsonrpc":"2.0","result":null})");
                sleep_ms(2000);
            }
            send(diagnostics(uri, "after repeats"));
        } else if (scenario == "config-request") {
            send(R"({"id":5,"jsonrpc":"2.0","method":"workspace/configuration","params":{"items":[{}]}})");
            drain();
        } else if (scenario == "two-in-one") {
            write_out(frame(diagnostics(uri, "first")) + frame(diagnostics(uri, "second")));
        } else if (scenario == "byte-by-byte") {
            for (char c : frame(diagnostics(uri, "split")))
                write_out(std::string(1, c));
        } else if (scenario == "many") {
            // Each entry takes at least 124 characters, so this one frame is over 600,000 bytes
            // and the client needs many reads for it.
            send(many_diagnostics(uri, 5000));
        } else {
            send(diagnostics(uri, scenario));
        }
        drain();
    }
    if (scenario == "publish-before-reply") {
        // Six lists go out over 10 s before initialize is answered. The tests expect none of them,
        // just the one sent together with the reply.
        send(diagnostics(uri, "too early"));
        for (int i = 0; i < 5; ++i) {
            sleep_ms(2000);
            send(diagnostics(uri, "too early"));
        }
        write_out(frame(REPLY) + frame(diagnostics(uri, "after reply")));
        drain();
    }
    if (scenario == "endless-publish") {
        while (true) {
            send(diagnostics(uri, "again"));
            sleep_ms(1000);
        }
    }
    if (scenario == "log-flood") {
        while (true) {
            send(LOG);
            sleep_ms(50);
        }
    }
    if (scenario == "exit-after-init")
        return 0;
    if (scenario == "stop-reading") {
        send(REPLY);
        idle_forever();
    }
    if (scenario == "grandchild") {
        // A child that keeps the output open after the server has gone.
        pid_t child = ::fork();
        // The child inherits descriptor 1, so the client sees no end of output although the server
        // itself has returned.
        if (child == 0)
            idle_forever();
        append_file("pids.txt", std::to_string(child) + "\n");
        return 0;
    }
    if (scenario == "close-input") {
        // Gone for reading while still answering.
        ::close(0);
        send(REPLY);
        // Staying alive makes the client fail on its write to the closed input, not on the end of
        // the process.
        idle_forever();
    }
    if (scenario == "silent")
        drain();
    return 1;
}
