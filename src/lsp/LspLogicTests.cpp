// The pure parts of the language-server support: framing, document
// addresses, diagnostic records, the server choice and the version texts.
#include "LspFraming.h"
#include "LspLanguages.h"
#include "LspRecords.h"
#include "LspSession.h"
#include "LspToolStatus.h"

#include <files/FilesTestSupport.h>
#include <host/Process.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace pavix;
using namespace pavix::lsp;
using pavix::files::testing::TempFolder;
using pavix::files::testing::write_bytes;
namespace fs = std::filesystem;

namespace {

// A byte source handing out `bytes` in chunks of `chunk` bytes.
LspByteSource chunked(std::string bytes, size_t chunk)
{
    // The text and the offset are held by shared pointer, so copies of the returned function go on
    // from the same place instead of starting again.
    auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(bytes), 0);
    return [state, chunk](char* buffer, size_t capacity) -> Result<size_t, IoError> {
        auto& [text, offset] = *state;
        // The smallest of the three bounds the copy. Once the text is used up this is 0, which the
        // reader takes as the end of the stream.
        size_t take = std::min({ chunk, capacity, text.size() - offset });
        std::memcpy(buffer, text.data() + offset, take);
        offset += take;
        return take;
    };
}

// Every outcome of reading `bytes` to the end: "msg:<json>", "end" or "err:<text>".
std::vector<std::string> read_all(std::string const& bytes, size_t chunk = 8192, size_t body_limit = LSP_BODY_LIMIT,
    size_t line_limit = LSP_HEADER_LINE_LIMIT)
{
    // Both limits are passed on so that a test can set small ones instead of building huge inputs.
    LspMessageReader reader(chunked(bytes, chunk), body_limit, line_limit);
    std::vector<std::string> outcomes;
    while (true) {
        auto outcome = reader.next();
        if (outcome.kind == LspReadOutcome::Kind::Message) {
            outcomes.push_back("msg:" + outcome.message.dump());
            continue;
        }
        // The first outcome that is not a message ends the loop, so each list closes with exactly
        // one "end" or "err:" entry, after the messages read before it.
        outcomes.push_back(outcome.kind == LspReadOutcome::Kind::End ? "end" : "err:" + outcome.error);
        return outcomes;
    }
}

using Outcomes = std::vector<std::string>;

}

TEST(LspFraming, WritesLengthBlankLineAndCompactBody)
{
    Json message = Json::object();
    message.set("jsonrpc", "2.0");
    // The 17 bytes are the two braces, nine for the quoted key, the colon and five for the quoted
    // value.
    EXPECT_EQ(frame_lsp_message(message), "Content-Length: 17\r\n\r\n{\"jsonrpc\":\"2.0\"}");
    Json text = Json::object();
    text.set("t", "é😀");
    // The length counts UTF-8 bytes, not characters: ten characters, but "é" takes two bytes and
    // the emoji four, which makes 14.
    EXPECT_EQ(frame_lsp_message(text), "Content-Length: 14\r\n\r\n{\"t\":\"é😀\"}");
}

TEST(LspFraming, HeaderBlocks)
{
    // Seven bytes, the length that the well-formed headers below announce.
    std::string body = "{\"a\":1}";
    // Names match in any case and the value may have blanks around it, but a blank before the name
    // or the colon makes it another header. The last length counts: 99 then 7 reads seven bytes,
    // and a bad value after a good one leaves none. A block without a usable length, or cut off
    // before its blank line, ends the stream quietly. A short body, bad JSON or a header that is
    // not UTF-8 is an error with a text.
    struct Case {
        std::string input;
        // Most message cases list a second outcome, "end", which shows that the reader took
        // exactly the announced bytes and left nothing over.
        Outcomes expected;
    } cases[] = {
        { "Content-Length: 7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "content-length:7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "CONTENT-LENGTH: \t 7 \t\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Length: +7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Length : 7\r\n\r\n" + body, { "end" } },
        { " Content-Length: 7\r\n\r\n" + body, { "end" } },
        { "Content-Length: 7\r\nContent-Length: -1\r\n\r\n" + body, { "end" } },
        { "Content-Length: 7\r\nContent-Length: 0x7\r\n\r\n" + body, { "end" } },
        { "Content-Length: 7\r\nContent-Length: 1 2\r\n\r\n" + body, { "end" } },
        { "Content-Length: 7\r\nContent-Length: 18446744073709551616\r\n\r\n" + body, { "end" } },
        { "Content-Length: +\r\n\r\n" + body, { "end" } },
        { "Content-Length: 99\r\nContent-Length: 7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Length: 7\r\nContent-Type: x\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Length: 7\n\n" + body, { "msg:{\"a\":1}", "end" } },
        { "Content-Length: 7\r\r\n\r\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "no colon here\r\nContent-Length: 7\r\n\r\n" + body, { "msg:{\"a\":1}", "end" } },
        { "", { "end" } },
        { "Content-Length: 7\r\n", { "end" } },
        { "Content-Length: 7", { "end" } },
        { "\r\n" + body, { "end" } },
        { "Content-Length: 9\r\n\r\n" + body, { "err:failed to fill whole buffer" } },
        { "Content-Length: 0\r\n\r\n", { "err:EOF while parsing a value at line 1 column 0" } },
        { "Content-Length: 3\r\n\r\n{x}", { "err:key must be a string at line 1 column 2" } },
        { "Content-Length: 9\r\n\r\n {\"a\":1} ", { "msg:{\"a\":1}", "end" } },
        { "Content-L\xFFngth: 7\r\n\r\n" + body, { "err:stream did not contain valid UTF-8" } },
        { "Content-Length: 1\r\n\r\n5", { "msg:5", "end" } },
    };
    for (auto const& [input, expected] : cases) {
        EXPECT_EQ(read_all(input), expected) << debug_quote(input);
        // Chunks of one byte put a read boundary at each possible place, such as between "\r" and
        // "\n" or inside the body. The outcome must not depend on how the bytes arrive.
        EXPECT_EQ(read_all(input, 1), expected) << "byte by byte: " << debug_quote(input);
    }
}

TEST(LspFraming, FramesInOneChunkAndAcrossManyReads)
{
    std::string two = frame_lsp_message(Json(1)) + frame_lsp_message(Json("two"));
    Outcomes expected { "msg:1", "msg:\"two\"", "end" };
    // Both frames fit into one read here, so the bytes after the first body have to be kept for
    // the next message.
    EXPECT_EQ(read_all(two), expected);
    EXPECT_EQ(read_all(two, 1), expected);
    // Three bytes at a time cuts through the headers and bodies at places that do not line up with
    // the frames.
    EXPECT_EQ(read_all(two, 3), expected);
    // A body larger than the buffer.
    std::string big(100000, 'x');
    // The quotes make the body 100002 bytes, so at 5000 bytes a read it takes more than twenty
    // reads to gather.
    EXPECT_EQ(read_all(frame_lsp_message(Json(big)), 5000), (Outcomes { "msg:\"" + big + "\"", "end" }));
}

TEST(LspFraming, BodiesAndLinesAboveTheirLimitsEndTheStream)
{
    // The length alone decides; nothing of that size is allocated.
    EXPECT_EQ(read_all("Content-Length: 67108865\r\n\r\n{}"), (Outcomes { "end" }));
    // This is the largest length parse_content_length accepts, so it is the limit that refuses it
    // and not the number parsing.
    EXPECT_EQ(read_all("Content-Length: 18446744073709551615\r\n\r\n{}"), (Outcomes { "end" }));
    // The body limit is inclusive: three bytes pass a limit of three, and the four of the next
    // case end the stream.
    EXPECT_EQ(read_all("Content-Length: 3\r\n\r\n[1]", 8192, 3), (Outcomes { "msg:[1]", "end" }));
    EXPECT_EQ(read_all("Content-Length: 4\r\n\r\n[11]", 8192, 3), (Outcomes { "end" }));
    // The valid length after the long line must not be reached, since the line above the limit
    // ends the stream first.
    std::string long_line = "X-Pad: " + std::string(70000, 'p') + "\r\nContent-Length: 2\r\n\r\n{}";
    EXPECT_EQ(read_all(long_line), (Outcomes { "end" }));
    // The header line is 17 bytes, or 19 with its line ending, so it stays below the limit of 20
    // however the ending is counted.
    EXPECT_EQ(read_all("Content-Length: 2\r\n\r\n{}", 8192, LSP_BODY_LIMIT, 20), (Outcomes { "msg:{}", "end" }));
}

// Tests the number parsing alone, without a stream. One leading plus is allowed; a sign of another
// kind, blanks, hexadecimal and exponents are not.
TEST(LspFraming, ContentLengthValues)
{
    EXPECT_EQ(parse_content_length("0"), 0u);
    EXPECT_EQ(parse_content_length("+12"), 12u);
    // The largest 64-bit value is still read exactly. One more, 18446744073709551616 in the list
    // below, must be refused and not wrap round to 0.
    EXPECT_EQ(parse_content_length("18446744073709551615"), UINT64_MAX);
    for (auto bad : { "", "+", "-1", "++1", "1 2", "0x10", "18446744073709551616", "1e3" })
        EXPECT_FALSE(parse_content_length(bad)) << bad;
}

TEST(LspFraming, WritesToPipes)
{
    // As the editor and pavix-ipc do at start.
    host::ignore_broken_pipe_signal();
    int ends[2];
    // Both ends are non-blocking, so a write into a full pipe returns at once and the deadline can
    // be kept. A blocking write would hang the test, as nobody reads while it waits.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    ASSERT_TRUE(write_lsp_message(ends[1], Json(7), soon));
    char buffer[64] {};
    // The 22 bytes are 17 for the header line, four for the two line endings and one for the body
    // "7". The zeroed buffer ends the text for the comparison below.
    ASSERT_EQ(::read(ends[0], buffer, sizeof buffer), 22);
    EXPECT_EQ(std::string(buffer), "Content-Length: 1\r\n\r\n7");
    // A reader that takes nothing: the write gives up at its deadline.
    auto started = std::chrono::steady_clock::now();
    // One mebibyte is far more than a Linux pipe holds by default, so the write fills it and then
    // has to wait.
    auto full = write_all(ends[1], std::string(1 << 20, 'x'), started + std::chrono::milliseconds(200));
    ASSERT_TRUE(full.is_error());
    EXPECT_TRUE(full.error().timed_out);
    // Ten milliseconds less than the deadline are accepted, which leaves a little room in the
    // timing.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
    // A reader that has gone: the system's text, not the end of this process.
    ::close(ends[0]);
    // The deadline in "soon" was set before the 200 ms wait above and has as good as run out by
    // now. The broken pipe must still be the error reported, so a timeout may not hide it.
    auto gone = write_lsp_message(ends[1], Json(7), soon);
    ASSERT_TRUE(gone.is_error());
    EXPECT_FALSE(gone.error().timed_out);
    // The number is Linux's EPIPE, so the text belongs to this platform.
    EXPECT_EQ(gone.error().text, "Broken pipe (os error 32)");
    ::close(ends[1]);
}

TEST(LspAddresses, LocalPaths)
{
    // Escaping works on bytes, with upper-case digits: "é" is C3 A9 and becomes "%C3%A9", and a
    // lone FF byte, which is no UTF-8, becomes "%FF". Letters, digits and "-._:/" stay, while "~"
    // is escaped. A relative path gets a slash in front, so "rel/a.c" and "/rel/a.c" give the same
    // address.
    struct {
        char const* path;
        char const* uri;
    } cases[] = {
        { "/home/u/é (1).c", "file:///home/u/%C3%A9%20%281%29.c" },
        { "/a/b~+#%?.c", "file:///a/b%7E%2B%23%25%3F.c" },
        { "/a/back\\slash.c", "file:///a/back%5Cslash.c" },
        { "/", "file:///" },
        { ".", "file:///." },
        { "rel/a.c", "file:///rel/a.c" },
        { "/a/Z-._:/x", "file:///a/Z-._:/x" },
        { "/a/\xFF.c", "file:///a/%FF.c" },
    };
    for (auto const& [path, uri] : cases)
        EXPECT_EQ(file_uri(path), uri) << path;
}

TEST(LspAddresses, WindowsPaths)
{
    // Backslashes turn into slashes here, whereas a local path keeps them as an escaped "%5C". The
    // drive's colon stays as it is.
    EXPECT_EQ(windows_file_uri("C:\\Users\\me\\My Notes\\a.md"), "file:///C:/Users/me/My%20Notes/a.md");
    EXPECT_EQ(windows_file_uri("C:\\Temp\\é (1).txt"), "file:///C:/Temp/%C3%A9%20%281%29.txt");
    // A share keeps its two leading slashes behind the three of the scheme, which makes five in a
    // row.
    EXPECT_EQ(windows_file_uri("\\\\server\\share\\a.txt"), "file://///server/share/a.txt");
    EXPECT_EQ(windows_file_uri("."), "file:///.");
    EXPECT_EQ(windows_file_uri("C:\\"), "file:///C:/");
    // The bare encoder uses the same escapes but puts no scheme in front.
    EXPECT_EQ(percent_encode_path("~+#%?"), "%7E%2B%23%25%3F");
}

TEST(LspRecords, PublishNotifications)
{
    // Keeps two results apart: "none" for a message that is no diagnostics notification, and "[]"
    // for a notification with an empty list.
    auto parse = [](std::string const& text) -> std::string {
        auto list = parse_publish_diagnostics(json_parse(text).release_value());
        return list ? diagnostics_to_json(*list).dump() : "none";
    };
    std::string range = R"("range":{"start":{"line":1,"character":2},"end":{"line":3,"character":4}})";
    std::string valid = "{" + range + R"(,"message":"m","severity":2,"code":"E1","source":"s"})";
    // An empty message is still a message, so this item is kept; the fields it lacks come out as
    // null.
    std::string bare = "{" + range + R"(,"message":""})";
    std::string expected_valid = R"({"startLine":1,"startCharacter":2,"endLine":3,"endCharacter":4,"severity":2,"code":"E1","message":"m","source":"s"})";
    std::string expected_bare = R"({"startLine":1,"startCharacter":2,"endLine":3,"endCharacter":4,"severity":null,"code":null,"message":"","source":null})";
    // Wraps the items in a full notification, so that the cases differ only in their list.
    auto notification = [](std::string const& items) {
        return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///x","diagnostics":[)" + items + "]}}";
    };
    // The middle item has a range but no message. It alone is dropped, and its neighbours keep
    // their order.
    EXPECT_EQ(parse(notification(valid + ",{" + range + "}," + bare)), "[" + expected_valid + "," + expected_bare + "]");
    EXPECT_EQ(parse(notification("")), "[]");
    // With its only item dropped the notification still counts and gives an empty list.
    EXPECT_EQ(parse(notification("{" + range + "}")), "[]");
    // Neither an "id" nor a missing "uri" keeps the list from being read.
    EXPECT_EQ(parse(R"({"id":4,"method":"textDocument/publishDiagnostics","params":{"diagnostics":[]}})"), "[]");
    // The method must match exactly, so a lower-case "d" or a leading blank is enough to refuse
    // it. The diagnostics must be an array inside an object: missing, null, an object or an array
    // as params all give none, as does JSON that is no object.
    for (auto none : {
             R"({"method":"textDocument/publishDiagnostics"})",
             R"({"method":"textDocument/publishDiagnostics","params":{"diagnostics":null}})",
             R"({"method":"textDocument/publishDiagnostics","params":{"diagnostics":{}}})",
             R"({"method":"textDocument/publishDiagnostics","params":[]})",
             R"({"method":"textdocument/publishDiagnostics","params":{"diagnostics":[]}})",
             R"({"method":" textDocument/publishDiagnostics","params":{"diagnostics":[]}})",
             R"({"method":"window/logMessage","params":{"diagnostics":[]}})",
             R"([1,2])",
             R"("textDocument/publishDiagnostics")",
         })
        EXPECT_EQ(parse(none), "none") << none;
}

TEST(LspRecords, Diagnostics)
{
    // The start line is pasted in as raw JSON text, because its spelling matters: "3.0" and "1e2"
    // are whole numbers but are refused. The extra text comes after the message and so has to
    // bring its own comma.
    auto one = [](std::string const& start_line, std::string const& extra) -> std::string {
        std::string text = R"({"range":{"start":{"line":)" + start_line
            + R"(,"character":0},"end":{"line":0,"character":1}},"message":"m")" + extra + "}";
        auto diagnostic = parse_lsp_diagnostic(json_parse(text).release_value());
        // Tells an item refused as a whole from one that is kept with null fields.
        if (!diagnostic)
            return "refused";
        auto record = diagnostic_to_json(*diagnostic);
        return "line=" + record.get("startLine")->dump() + " severity=" + record.get("severity")->dump() + " code="
            + record.get("code")->dump() + " source=" + record.get("source")->dump();
    };
    // A bad line refuses the item, but a bad severity, code or source only becomes null. Lines
    // keep their low 32 bits: 4294967296 gives 0 and 4294967297 gives 1, while
    // 18446744073709551616 no longer fits 64 bits and is refused. A whole-number code becomes text
    // as long as it fits a signed 64-bit integer, so 9223372036854775807 is kept and the next
    // number is null.
    struct {
        std::string line;
        std::string extra;
        std::string expected;
    } cases[] = {
        { "3", "", "line=3 severity=null code=null source=null" },
        { "3.0", "", "refused" },
        { "-1", "", "refused" },
        { "\"3\"", "", "refused" },
        { "1e2", "", "refused" },
        { "18446744073709551616", "", "refused" },
        { "4294967296", "", "line=0 severity=null code=null source=null" },
        { "4294967297", "", "line=1 severity=null code=null source=null" },
        { "0", R"(,"severity":2)", "line=0 severity=2 code=null source=null" },
        { "0", R"(,"severity":-1)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"severity":2.5)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"severity":"2")", "line=0 severity=null code=null source=null" },
        { "0", R"(,"severity":null)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"code":"TS2322")", "line=0 severity=null code=\"TS2322\" source=null" },
        { "0", R"(,"code":"")", "line=0 severity=null code=\"\" source=null" },
        { "0", R"(,"code":2322)", "line=0 severity=null code=\"2322\" source=null" },
        { "0", R"(,"code":-5)", "line=0 severity=null code=\"-5\" source=null" },
        { "0", R"(,"code":-9223372036854775808)", "line=0 severity=null code=\"-9223372036854775808\" source=null" },
        { "0", R"(,"code":9223372036854775807)", "line=0 severity=null code=\"9223372036854775807\" source=null" },
        { "0", R"(,"code":9223372036854775808)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"code":1.5)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"code":true)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"code":[1])", "line=0 severity=null code=null source=null" },
        { "0", R"(,"source":5)", "line=0 severity=null code=null source=null" },
        { "0", R"(,"source":"clang")", "line=0 severity=null code=null source=\"clang\"" },
    };
    for (auto const& [line, extra, expected] : cases)
        EXPECT_EQ(one(line, extra), expected) << line << extra;
    // Both the range and the message are required. The range needs an object with a line and a
    // character at each end, so the array form [0,0] does not pass, and the message must be a
    // string.
    for (auto refused : {
             R"({"message":"m"})",
             R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}})",
             R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"message":5})",
             R"({"range":{"start":{"line":0},"end":{"line":0,"character":0}},"message":"m"})",
             R"({"range":{"start":{"line":0,"character":0},"end":[0,0]},"message":"m"})",
             R"({"range":[],"message":"m"})",
             R"("m")",
         })
        EXPECT_FALSE(parse_lsp_diagnostic(json_parse(refused).release_value())) << refused;
}

TEST(LspLanguages, Extensions)
{
    // Expected is the language id and the tool id with a blank between them, or "none". Only the
    // last dot of the last name counts: "a.tar.go" is Go, and the dot of the folder in
    // "/x.c/README" is not looked at.
    struct {
        char const* path;
        char const* expected;
    } cases[] = {
        { "/x/notes.H", "c cpp" }, { "/x/a.h", "c cpp" }, { "a.c", "c cpp" }, { "/x/a.hpp", "cpp cpp" },
        { "/x/Main.JAVA", "java java" }, { "/x/style.sass", "scss web" }, { "/x/a.json", "json web" },
        { "/x/a.HTM", "html web" }, { "/x/x.tsx", "typescriptreact typescript" },
        { "/x/a.cjs", "javascript typescript" }, { "/x/a.jsx", "javascriptreact typescript" }, { "/x/a.yml", "yaml yaml" },
        { "/x/a.phtml", "php php" }, { "/x.d/a.rs", "rust rust" }, { "/x/a.tar.go", "go go" },
        { "/x/.bashrc", "none" }, { "/x/Makefile", "none" }, { "/x/a.", "none" }, { "/x/a.txt", "none" },
        { "/x/notes.txt", "none" }, { "/x/a.c/", "none" }, { "/x/..", "none" }, { "/", "none" }, { "", "none" },
        { "/x.c/README", "none" }, { "/x/a.\xFF", "none" },
    };
    for (auto const& [path, expected] : cases) {
        auto extension = document_extension(path);
        // Two steps can end in "none": "Makefile" has no extension at all, while "a.txt" and "a."
        // have one that the table does not know.
        auto language = extension ? language_for_extension(*extension) : std::nullopt;
        std::string got = language ? std::string(language->language_id) + " " + std::string(language->tool_id) : "none";
        EXPECT_EQ(got, expected) << debug_quote(path);
    }
    // The full Unicode lower-case mapping: "İ" lowers to "i" and a dot above.
    EXPECT_EQ(document_extension("/x/a.\xC4\xB0"), "i\xCC\x87");
}

namespace {

// Writes a launch as one line: the program, its arguments, each extra folder after "+PATH", and
// the language id in brackets.
std::string describe(std::optional<LanguageServerLaunch> const& launch, fs::path const& root)
{
    if (!launch)
        return "none";
    // Cuts the temporary folder off the front, so that the expected texts do not depend on where
    // it lies. Bare command names pass unchanged, which shows a pack and a PATH command apart.
    auto relative = [&](std::string text) {
        std::string prefix = root.string() + "/";
        return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
    };
    std::string out = relative(launch->program);
    for (auto const& arg : launch->args)
        out += " " + relative(arg);
    for (auto const& folder : launch->extra_path_dirs)
        out += " +PATH " + relative(folder);
    return out + " [" + launch->language_id + "]";
}

// Goes by the name alone; the document need not exist. The extension must be one the table knows,
// because both optionals are dereferenced unchecked.
LanguageServerLaunch resolve(std::optional<fs::path> const& root, char const* name)
{
    auto language = language_for_extension(*document_extension(name));
    return *resolve_language_server_in(root, *language);
}

}

// The steps build on each other: files are added to one folder and the same names are resolved
// again, so moving a step changes what the later ones see.
TEST(LspLanguages, ServerChoice)
{
    TempFolder root;
    auto const& r = root.path;
    // Resolves anew at each call, so it sees the files written just before.
    auto d = [&](char const* name) { return describe(resolve(r, name), r); };
    // Nothing installed: the commands on PATH.
    EXPECT_EQ(d("a.c"), "clangd [c]");
    EXPECT_EQ(d("a.go"), "gopls [go]");
    EXPECT_EQ(d("a.lua"), "lua-language-server --stdio [lua]");
    EXPECT_EQ(d("a.json"), "vscode-json-language-server --stdio [json]");
    EXPECT_EQ(d("a.htm"), "vscode-html-language-server --stdio [html]");
    // The language id is scss, although the extension is "sass" and the program is the css server.
    EXPECT_EQ(d("a.sass"), "vscode-css-language-server --stdio [scss]");
    EXPECT_EQ(d("x.tsx"), "typescript-language-server --stdio [typescriptreact]");
    EXPECT_EQ(d("a.java"), "jdtls [java]");
    EXPECT_EQ(d("a.py"), "pyright-langserver --stdio [python]");
    // Node-based packs without the runtime are passed over.
    write_bytes(r / "lsp/typescript/server.js", "");
    // The scripts are there now but node is not, so the next check still expects the command name.
    write_bytes(r / "lsp/web/css-server.js", "");
    EXPECT_EQ(d("x.tsx"), "typescript-language-server --stdio [typescriptreact]");
    write_bytes(r / "runtime/node/node", "");
    EXPECT_EQ(d("x.tsx"), "runtime/node/node lsp/typescript/server.js --stdio [typescriptreact]");
    EXPECT_EQ(d("style.sass"), "runtime/node/node lsp/web/css-server.js --stdio [scss]");
    // The web servers are chosen one by one: with only the css script installed, json still goes
    // to PATH.
    EXPECT_EQ(d("a.json"), "vscode-json-language-server --stdio [json]");
    // One script of three is not enough; the pack counts as installed once the other two are
    // written.
    EXPECT_FALSE(web_servers_installed(r));
    write_bytes(r / "lsp/web/html-server.js", "");
    write_bytes(r / "lsp/web/json-server.js", "");
    EXPECT_TRUE(web_servers_installed(r));
    // Packs run directly.
    write_bytes(r / "lsp/cpp/bin/clangd", "");
    write_bytes(r / "lsp/lua/bin/lua-language-server", "");
    write_bytes(r / "lsp/rust/rust-analyzer", "");
    EXPECT_EQ(d("a.hh"), "lsp/cpp/bin/clangd [cpp]");
    EXPECT_EQ(d("a.lua"), "lsp/lua/bin/lua-language-server --stdio [lua]");
    EXPECT_EQ(d("a.rs"), "lsp/rust/rust-analyzer [rust]");
    // A folder in a server file's place is no file.
    fs::create_directories(r / "lsp/go/gopls");
    EXPECT_EQ(d("a.go"), "gopls [go]");
    // The empty folder has to go before a file can be written under the same name.
    fs::remove(r / "lsp/go/gopls");
    write_bytes(r / "lsp/go/gopls", "");
    // No go program is in the pack yet, so the launch carries no extra folder.
    EXPECT_EQ(d("a.go"), "lsp/go/gopls [go]");
    // The doubled "go" is right: the pack folder is "lsp/go", and "go/bin" is looked up inside it.
    write_bytes(r / "lsp/go/go/bin/go", "");
    EXPECT_EQ(d("a.go"), "lsp/go/gopls +PATH lsp/go/go/bin [go]");
    write_bytes(r / "lsp/go/bin/go", "");
    // Both folders hold a go program now, and "bin" wins because it comes first in the list, not
    // because it is newer.
    EXPECT_EQ(d("a.go"), "lsp/go/gopls +PATH lsp/go/bin [go]");
    // Java: the launcher decides; the pack's own runtime else "java".
    write_bytes(r / "lsp/java/plugins/org.eclipse.equinox.launcher.jar", "");
    // This jar lacks the underscore after "launcher" and does not count, so java is still taken
    // from PATH.
    EXPECT_EQ(d("a.java"), "jdtls [java]");
    write_bytes(r / "lsp/java/plugins/org.eclipse.equinox.launcher_.jar", "");
    auto java = resolve(r, "a.java");
    EXPECT_EQ(java.program, "java");
    // An ASSERT, because the checks below index into the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(java.args.size(), 16u);
    // Positions 11, 13 and 15 are the values that follow "-jar", "-configuration" and "-data".
    EXPECT_EQ(java.args[11], (r / "lsp/java/plugins/org.eclipse.equinox.launcher_.jar").string());
    EXPECT_EQ(java.args[13], (r / "lsp/java/config_linux").string());
    EXPECT_EQ(java.args[15], (r / "lsp-workspaces/java").string());
    // The test did not make this folder; resolving the launch did.
    EXPECT_TRUE(fs::is_directory(r / "lsp-workspaces/java"));
    write_bytes(r / "lsp/java/runtime/jre/bin/java", "");
    EXPECT_EQ(resolve(r, "a.java").program, (r / "lsp/java/runtime/jre/bin/java").string());
    // Written later, yet it wins over "runtime/jre", because the list of places puts
    // "jdk/bin/java" earlier.
    write_bytes(r / "lsp/java/jdk/bin/java", "");
    EXPECT_EQ(resolve(r, "a.java").program, (r / "lsp/java/jdk/bin/java").string());
    // No data root: the commands on PATH.
    EXPECT_EQ(describe(resolve(std::nullopt, "a.java"), r), "jdtls [java]");
    // The clangd pack is still installed, but without a root it cannot be looked for.
    EXPECT_EQ(describe(resolve(std::nullopt, "a.c"), r), "clangd [c]");
}

// A java pack whose jar does not count is not given up at once: its "server.js" is tried with
// node, as for other script servers, and PATH comes last.
TEST(LspLanguages, JavaWithoutLauncherUsesTheGeneralPackRule)
{
    TempFolder root;
    write_bytes(root / "lsp/java/plugins/org.eclipse.equinox.launcher.jar", "");
    write_bytes(root / "lsp/java/server.js", "");
    write_bytes(root / "runtime/node/node", "");
    EXPECT_EQ(describe(resolve(root.path, "a.java"), root.path), "runtime/node/node lsp/java/server.js --stdio [java]");
    // With node gone the script alone is no use, so the command name is what remains.
    fs::remove(root.path / "runtime/node/node");
    EXPECT_EQ(describe(resolve(root.path, "a.java"), root.path), "jdtls [java]");
}

TEST(LspLanguages, ChildPath)
{
    // No extra folders means no value at all, not a copy of the editor's PATH; the child then
    // inherits it.
    EXPECT_EQ(child_path_value({}, "/usr/bin"), std::nullopt);
    EXPECT_EQ(child_path_value({ "/p/go/bin" }, "/usr/bin:/bin"), "/p/go/bin:/usr/bin:/bin");
    // Without an editor PATH there is no trailing ":" after the folder.
    EXPECT_EQ(child_path_value({ "/p/go/bin" }, std::nullopt), "/p/go/bin");
    // A quote is an ordinary character in a PATH entry and is passed on unescaped.
    EXPECT_EQ(child_path_value({ "/p/a\"b" }, "/usr/bin"), "/p/a\"b:/usr/bin");
    EXPECT_EQ(child_path_value({ "/p/a:b" }, "/usr/bin"), std::nullopt);
}

TEST(LspSession, DocumentFolders)
{
    EXPECT_EQ(document_folder("/d/a.c"), "/d");
    // The folder of a file at the top is "/" and not the empty text that cutting at the slash
    // would leave.
    EXPECT_EQ(document_folder("/a.c"), "/");
    // A bare name has no slash to cut at and counts as lying in the current folder.
    EXPECT_EQ(document_folder("a.c"), ".");
    EXPECT_EQ(document_folder("x/y/a.c"), "x/y");
}

TEST(LspToolStatus, Records)
{
    // Tool ids are compared exactly, so "Java" is unknown. That still gives a record, unavailable
    // and with no commands, and not an error.
    EXPECT_EQ(lsp_tool_status_to_json(lsp_tool_status("Java")).dump(), R"({"toolId":"Java","available":false,"commands":[]})");
    EXPECT_EQ(lsp_tool_status_to_json({ "web", true, { "a", "b" } }).dump(), R"({"toolId":"web","available":true,"commands":["a","b"]})");
}

TEST(LspToolStatus, JavaVersionTexts)
{
    // The old scheme puts "1." before the real number, so "1.8.0_401" is 8 and "1.21" is 21, while
    // a lone "1" or "1.x" gives none. Quotes and blanks, the no-break space included, separate the
    // words, and an ending such as "-ea" is cut off. The number must fit 32 bits: 4294967295 is
    // kept and 4294967296 gives none.
    struct {
        char const* text;
        std::optional<uint32_t> major;
    } cases[] = {
        { "openjdk version \"21.0.2\" 2024-01-16", 21 },
        { "java version \"1.8.0_401\"", 8 },
        { "java version \"1.8.0\"", 8 },
        { "openjdk version \"17.0.10\" 2024-01-16", 17 },
        { "openjdk version \"23-ea\" 2024-09-17", 23 },
        { "openjdk 21.0.2 2024-01-16", 21 },
        { "\"1\"", std::nullopt },
        { "21", 21 },
        { "1.21", 21 },
        { "1.x", std::nullopt },
        { "+21.1", std::nullopt },
        { "1.+21", 21 },
        { "21-+ea", 21 },
        { "4294967295", 4294967295u },
        { "4294967296", std::nullopt },
        { "no digits here", std::nullopt },
        { "", std::nullopt },
        { "version\u00A0\"22.0.1\"", 22 },
        { "x \"\"25\"\" y", 25 },
    };
    for (auto const& [text, major] : cases)
        EXPECT_EQ(java_major_version(text), major) << text;
}

TEST(LspToolStatus, JavaProbeWithStandIns)
{
    TempFolder folder;
    // Writes a shell script that plays the part of a java program and returns its path.
    auto stand_in = [&](std::string const& name, std::string const& body) {
        std::string path = folder / name;
        write_bytes(path, "#!/bin/sh\n" + body + "\n");
        // The file needs the right to be executed before the probe can start it.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    // Debian's Java 17, on standard error only.
    EXPECT_FALSE(java_runtime_supported(stand_in("java17",
        "echo 'openjdk version \"17.0.15\" 2025-04-15' >&2\n"
        "echo 'OpenJDK Runtime Environment (build 17.0.15+6-Debian-1deb12u1)' >&2\n"
        "echo 'OpenJDK 64-Bit Server VM (build 17.0.15+6-Debian-1deb12u1, mixed mode, sharing)' >&2")));
    // The exit status does not count; a good version on standard error is enough even when the
    // program fails.
    EXPECT_TRUE(java_runtime_supported(stand_in("java21-err", "echo 'openjdk version \"21.0.2\" 2024-01-16' >&2; exit 1")));
    EXPECT_TRUE(java_runtime_supported(stand_in("java21-out", "echo 'openjdk version \"21.0.2\" 2024-01-16'")));
    // Standard output comes first in the joined text.
    EXPECT_FALSE(java_runtime_supported(stand_in("both-streams", "echo 'version 17' ; echo 'version 21' >&2")));
    // Filling both pipes does not hang the probe.
    EXPECT_TRUE(java_runtime_supported(stand_in("flood",
        "/usr/bin/head -c 200000 /dev/zero | /usr/bin/tr '\\0' x >&2\n"
        "echo 'openjdk version \"21.0.2\"'\n"
        "/usr/bin/head -c 200000 /dev/zero | /usr/bin/tr '\\0' y")));
    // A program that cannot be started gives a plain no.
    EXPECT_FALSE(java_runtime_supported(folder / "missing"));
    // One that never ends is killed at the limit and counts as no, even
    // after printing a good version.
    auto started = std::chrono::steady_clock::now();
    // With "exec" the sleep takes over the shell's process, so killing that one process ends it
    // and no child is left holding the pipes open.
    EXPECT_FALSE(java_runtime_supported(stand_in("endless", "echo 'openjdk version \"21.0.2\"'; exec /bin/sleep 100")));
    auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the probe waited for the program to end and did not answer as
    // soon as it saw the version.
    EXPECT_GE(took, host::PROBE_TIME_LIMIT);
    // Two seconds are allowed for killing the program and for a slow machine, far less than the
    // 100 seconds of the sleep.
    EXPECT_LT(took, host::PROBE_TIME_LIMIT + std::chrono::seconds(2));
}
