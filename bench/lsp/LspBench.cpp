// lsp_diagnostics round trip through one pavix-ipc with clangd, against a
// minimal client of this bench's own that sends the same five messages to
// the same clangd, on a 50-line and a 5,000-line C file; median of 9 each,
// the two interleaved in one run.
#include "IpcClient.h"

#include <base/Json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed on to the clangd that direct_round_trip starts.
extern char** environ;

using namespace pavix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Gives lines - 1 small functions and a main that uses an undeclared name: 50 lines are f0 to f48
// and main. That error is needed, as clangd must have something to report and main() takes an
// empty list for a failure.
std::string c_file(int lines)
{
    std::string text;
    for (int i = 0; i + 1 < lines; ++i)
        text += "static int f" + std::to_string(i) + "(int x) { return x * " + std::to_string(i) + " + 1; }\n";
    text += "int main(void) { return undefined_x; }\n";
    return text;
}

// Content-Length counts the bytes of the body, not its characters, which is what std::string::size
// gives.
std::string frame(Json const& message)
{
    std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A pipe may take only part of a large message, such as the 5,000-line document, so it writes on
// from where the last call stopped. A failed write ends the program.
void write_all(int fd, std::string const& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t rc = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (rc <= 0)
            std::exit(1);
        done += static_cast<size_t>(rc);
    }
}

// Reads frames until one satisfies `done`.
template<typename Predicate>
void read_until(int fd, std::string& buffer, Predicate done)
{
    // Bytes read beyond the matching frame stay in `buffer`, so successive calls on one server
    // must share it or they would lose the start of the next message.
    while (true) {
        size_t header_end;
        while ((header_end = buffer.find("\r\n\r\n")) != std::string::npos) {
            // Takes the number after the first colon, so Content-Length has to be the first
            // header. With "Content-Length: 52" the blank line is found at 18, the body starts at
            // 22 and the frame is complete once 74 bytes are there.
            size_t colon = buffer.find(':');
            size_t length = std::strtoul(buffer.c_str() + colon + 1, nullptr, 10);
            if (buffer.size() < header_end + 4 + length)
                break;
            auto message = json_parse(std::string_view(buffer).substr(header_end + 4, length));
            // Removed before the test, so a matching message is not seen again by the next call. A
            // body that does not parse is dropped and the loop goes on.
            buffer.erase(0, header_end + 4 + length);
            if (message && done(message.value()))
                return;
        }
        char chunk[65536];
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // End of file means the server has gone; without leaving here the loop would spin forever.
        if (got <= 0)
            std::exit(1);
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

// The same five messages, straight to clangd; seconds from start to the
// first published diagnostics and the server ended.
double direct_round_trip(std::string const& clangd, fs::path const& path, std::string const& text)
{
    auto start = Clock::now();
    // Named from the child's side: clangd reads from `in` and writes to `out`.
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. The copies that adddup2 makes on 0
    // and 1 do not carry the flag, so those stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = { const_cast<char*>(clangd.c_str()), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, clangd.c_str(), &actions, nullptr, argv, environ) != 0)
        std::exit(1);
    // After the spawn the parent gives up the child's ends. If it kept out[1], read_until would
    // never see end of file when clangd dies.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The path goes into the URI without percent-encoding, which works because the temporary
    // folder's name has no character that needs it.
    std::string root = "file://" + path.parent_path().string();
    std::string uri = "file://" + path.string();
    auto initialize = json_parse(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"textDocument":{"publishDiagnostics":{"relatedInformation":false}}},"clientInfo":{"name":"Pavix"},"processId":null,"rootUri":")"
        + root + R"(","workspaceFolders":[{"name":"workspace","uri":")" + root + R"("}]}})").release_value();
    write_all(in[1], frame(initialize));
    std::string buffer;
    // The protocol wants the answer to initialize before anything else is sent. Checking the id
    // passes over notifications, which have none.
    read_until(out[0], buffer, [](Json const& m) { return m.get("id") && m.get("id")->is_integer() && m.get("id")->as_u64() == 1; });
    write_all(in[1], frame(json_parse(R"({"jsonrpc":"2.0","method":"initialized","params":{}})").release_value()));
    Json document = Json::object();
    document.set("languageId", "c");
    document.set("text", text);
    document.set("uri", uri);
    document.set("version", 1);
    Json params = Json::object();
    params.set("textDocument", std::move(document));
    Json open = Json::object();
    open.set("jsonrpc", "2.0");
    open.set("method", "textDocument/didOpen");
    open.set("params", std::move(params));
    write_all(in[1], frame(open));
    // Only one document is open in this server, so the first published diagnostics can be taken
    // without comparing the URI.
    read_until(out[0], buffer, [](Json const& m) {
        return m.get("method") && m.get("method")->is_string() && m.get("method")->as_string() == "textDocument/publishDiagnostics";
    });
    // The answer to shutdown is not awaited: both messages are written and the process is killed
    // at once, so clangd's own orderly exit is not part of the time.
    write_all(in[1], frame(json_parse(R"({"id":2,"jsonrpc":"2.0","method":"shutdown","params":null})").release_value()));
    write_all(in[1], frame(json_parse(R"({"jsonrpc":"2.0","method":"exit","params":null})").release_value()));
    ::kill(pid, SIGKILL);
    // Reaps the child before the clock is read, so the figure includes the server's end and no
    // zombie is left for the next round.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(in[1]);
    ::close(out[0]);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Needs at least one value; of nine it gives the one at index 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main()
{
    char pattern[] = "/tmp/pavix-lsp-bench-XXXXXX";
    fs::path root = ::mkdtemp(pattern);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "home");
    // Both sides start clangd through this link. The client's PATH holds only this folder, so a
    // clangd elsewhere on the machine is not picked up by name.
    fs::create_symlink("/usr/bin/clangd", root / "bin/clangd");
    testing::IpcClient client({ { "HOME", (root / "home").string() }, { "XDG_DATA_HOME", (root / "home/data").string() },
        { "PATH", (root / "bin").string() } });
    int status = 0;
    for (int lines : { 50, 5000 }) {
        // Each size has a folder of its own, which direct_round_trip also sends as the workspace
        // root, so clangd is not given the other document's folder.
        fs::path path = root / ("doc" + std::to_string(lines)) / "a.c";
        fs::create_directories(path.parent_path());
        std::string text = c_file(lines);
        std::ofstream(path) << text;
        Json args = Json::object();
        args.set("path", path.string());
        args.set("text", text);
        std::vector<double> ours, direct;
        // Ten rounds with the first dropped leave nine pairs. Both lists are filled together, so
        // the same index means the same round.
        for (int round = 0; round < 10; ++round) {
            auto start = Clock::now();
            auto reply = client.call("lsp_diagnostics", args);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!reply.ok || reply.value.as_array().empty()) {
                std::printf("lsp_diagnostics failed: %s\n", reply.value.dump().c_str());
                return 1;
            }
            double baseline = direct_round_trip((root / "bin/clangd").string(), path, text);
            // The first round warms clangd's caches for both.
            if (round == 0)
                continue;
            ours.push_back(seconds);
            direct.push_back(baseline);
        }
        double a = median(ours) * 1000, b = median(direct) * 1000;
        // Rounds run in pairs, so the median of the pairs' differences is
        // less shaken by clangd's own spread than the difference of medians.
        std::vector<double> differences;
        // Pairs of 110/100, 150/145 and 130/105 ms differ by 10, 5 and 25, a median of 10, while
        // the medians 130 and 105 differ by 25.
        for (size_t i = 0; i < ours.size(); ++i)
            differences.push_back((ours[i] - direct[i]) * 1000);
        double overhead = median(differences);
        bool goal = overhead < 20;
        std::printf("lsp_diagnostics %5d lines: %7.1f ms, direct client %7.1f ms, ratio %.2f, difference of medians %+.1f ms, "
                    "median paired overhead %+.1f ms (goal < 20 ms: %s)\n",
            lines, a, b, a / b, a - b, overhead, goal ? "met" : "missed");
        // A missed goal makes the exit status 1, but the remaining size is still measured.
        if (!goal)
            status = 1;
    }
    client.finish();
    fs::remove_all(root);
    return status;
}
