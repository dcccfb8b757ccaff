// open_markdown_web_link and fetch_markdown_image through the real pavix-ipc:
// addresses checked against node's URL parser, images from a loopback HTTPS
// server whose authority is made for the run.
#include <files/FilesTestSupport.h>

#include <HttpsTestServer.h>
#include <net/ImageFetch.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <openssl/evp.h>

using namespace pavix;
using namespace pavix::files::testing;
using pavix::testing::HttpsTestServer;
using pavix::testing::IpcClient;

namespace {

// The refusal both commands share. It is compared as a whole, so a change of its wording has to be
// made here too.
std::string const EXPECTED_URL = "Expected an absolute HTTP or HTTPS URL.";
// Handed to the client as PAVIX_OPENER and expected back as the first element of each recorded
// spawn.
std::string const OPENER = "/opt/test/opener";

Json url_args(std::string const& url)
{
    Json args = Json::object();
    args.set("url", url);
    return args;
}

// Each input's `new URL(x)` by node: [href, hostname], or null when it throws.
std::vector<Json> node_oracle(std::vector<std::string> const& inputs, TempFolder const& root)
{
    // The inputs travel in a JSON file, so their quotes, spaces, backslashes and control
    // characters reach node unchanged; the shell command holds just the two file paths.
    Json list = Json::array();
    for (auto const& input : inputs)
        list.push(Json(input));
    write_bytes(root / "inputs.json", list.dump());
    std::string script = "const inputs = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));"
                         "console.log(JSON.stringify(inputs.map((x) => { try { const u = new URL(x); return [u.href, u.hostname]; }"
                         " catch { return null; } })));";
    write_bytes(root / "oracle.js", script);
    std::string command = "node " + (root / "oracle.js") + " " + (root / "inputs.json");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer;
    // Drains the pipe before pclose, so node can write a long answer without its reader going
    // away; a read of 0 bytes ends the loop.
    while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    // pclose waits for the shell and gives its status, which is not 0 when node is missing or the
    // script throws.
    EXPECT_EQ(::pclose(pipe), 0);
    auto parsed = json_parse(output);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value().as_array();
}

bool typed_scheme_is_web(std::string const& text)
{
    auto separator = text.find("://");
    if (separator == std::string::npos)
        return false;
    std::string scheme;
    // The cast keeps bytes above 0x7f from reaching tolower as negative values, for which it is
    // undefined.
    for (char c : text.substr(0, separator))
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

std::string base64_decoded(std::string const& text)
{
    std::string out(text.size(), '\0');
    // EVP_DecodeBlock writes three bytes for each four characters and counts padding as zero
    // bytes, so the padding has to be taken off afterwards: "UE5HREFUQQ==" gives 9 bytes, less 2,
    // which leaves the 7 of PNGDATA.
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<unsigned char const*>(text.data()), int(text.size()));
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(size_t(length) - padding);
    return out;
}

// One authority for the whole run.
pavix::testing::TestCertificates const& certificates()
{
    // Both statics are made on the first call and last until the program ends. The folder is
    // declared first, so it is destroyed after the certificates that were written into it.
    static TempFolder folder;
    static auto made = pavix::testing::make_test_certificates(folder.path / "trusted");
    return made;
}

// The basic description of one server path. Tests add further keys to the returned object, such as
// echoHeaders or headerDelayMs.
Json route(int status, std::string const& body, Json headers = Json::object())
{
    Json out = Json::object();
    out.set("status", status);
    out.set("body", body);
    out.set("headers", std::move(headers));
    return out;
}

// Values are Json rather than text so that a header can also be given as null, as the /no-type
// route does.
Json headers(std::initializer_list<std::pair<char const*, Json>> items)
{
    Json out = Json::object();
    for (auto const& [key, value] : items)
        out.set(key, value);
    return out;
}

}

TEST(MarkdownWebLink, AddressesAgreeWithNodesParserAndReachTheOpenerNormalised)
{
    std::vector<std::string> const inputs {
        // Case, defaults and empty parts.
        "http://example.com", "HTTP://EXAMPLE.COM/A", "Https://Example.COM:443/x", "http://example.com:80/", "https://a:80",
        "http://a:8080/p", "http://a:65535", "http://a:65536", "http://a:", "http://a:x", "http://a:0080", "http://a?q", "http://a#f",
        "http://a/?", "http://a/#", "https://a.b.c./", "http://a..b/", "http://.a/", "http://./",
        // Slashes and backslashes.
        "http:///a", "http:////a/b", "http://a\\b\\c", "http://a/b\\..\\c", "http:/a", "http:a", "http:\\\\a", "http://\\a",
        // Dot segments.
        "http://a/b/../c", "http://a/b/./c", "http://a/../../c", "http://a/b/..", "http://a/b/.", "http://a/%2e/b", "http://a/%2E%2e/b",
        "http://a/b/.%2E", "http://a/..%2f/b", "http://a/.../b",
        // User info.
        "http://user@a/", "http://user:pass@a/", "http://:pass@a/", "http://@a/", "http://a@b@c/", "http://u:p:q@a/", "http://a@/",
        "http://@/", "http://us er@a/", "http://ü@a/",
        // Encoding of path, query and fragment.
        "http://a/ b", "http://a/\"<>`{}^|", "http://a/?\"<>'`{} ", "http://a/#\"<> `{}", "http://a/ü?ü#ü", "http://a/%zz%41", "http://a/\x7f",
        "http://a/b c ", "http://a/\tb\nc", "http://a/?a=b&c=%2F",
        // IDNA and forbidden code points.
        "http://BÜCHER.de/", "http://xn--bcher-kva.de/", "http://日本.jp/", "http://ＥＸＡＭＰＬＥ．com/", "http://faß.de/", "http://a%41.com/",
        "http://%zz/", "http://a b/", "http://a<b/", "http://a^b/", "http://a|b/", "http://a%25b/", "http://xn--/", "http://xn--a/",
        "http://-a-.com/", "http://a_b.com/", "http://a*b/", "http://\xe2\x80\x8d.com/", "http://a\xc2\xad" "b/", "http://%E2%98%83.com/",
        "http://\xef\xbf\xbd/", "http://a..com/",
        // IPv4 number forms.
        "http://127.0.0.1/", "http://0x7f.1/", "http://2130706433/", "http://0177.0.0.1/", "http://127.1/", "http://127.0.1/",
        "http://1.2.3.4.5/", "http://256.0.0.1/", "http://1.2.3.256/", "http://4294967295/", "http://4294967296/", "http://0x/",
        "http://1.2.3.4./", "http://09.1/", "http://a.1/", "http://1.a/", "http://0x1.0x2.0x3.0x4/", "http://00/",
        // IPv6.
        "http://[::1]/", "http://[0:0:0:0:0:0:0:1]:8080/", "http://[1:0:0:2:0:0:0:3]/", "http://[::ffff:192.168.0.1]/",
        "http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8:9]/", "http://[::1/", "http://[::1]x/", "http://[1::2::3]/", "http://[ABCD::]/",
        "http://[::1.2.3.4]/", "http://[::1.2.3]/", "http://[0::0]/", "http://[1:0:0:2::3:0]/",
        // Not web addresses.
        " http://a", "http://a ", "ftp://a", "file:///etc/passwd", "javascript://a/%0aalert(1)", "mailto:a@b.com", "example.com",
        "http://", "https://", "http:// a", "ht\ttp://a", "HTTPS://A/", "httpx://a",
    };
    TempFolder root;
    auto oracle = node_oracle(inputs, root);
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(oracle.size(), inputs.size());
    IpcClient client(isolated_environment(root, { { "PAVIX_OPENER", OPENER } }));
    std::vector<std::string> opened;
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto const& input = inputs[i];
        auto const& expected = oracle[i];
        // The order matters: node's null for an address it rejects is not an array, so its parts
        // are read after that check.
        bool web = typed_scheme_is_web(input) && expected.is_array() && !expected.as_array()[1].as_string().empty();
        // One call at a time, each answered before the next, so the recorded spawns can be
        // compared by position.
        auto reply = client.call("open_markdown_web_link", url_args(input));
        if (web) {
            EXPECT_TRUE(reply.ok) << input << ": " << reply.error();
            opened.push_back(expected.as_array()[0].as_string());
        } else {
            EXPECT_FALSE(reply.ok) << input << " opened";
            EXPECT_EQ(reply.error(), EXPECTED_URL) << input;
        }
    }
    auto calls = client.spawned();
    // Also catches a refused address that was opened all the same, and keeps the index into opened
    // within range.
    ASSERT_EQ(calls.size(), opened.size());
    // Compares the complete argument list: the opener, then the normalised address as one
    // argument, with nothing added.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].dump(), Json(Json::Array { Json(OPENER), Json(opened[i]) }).dump());
    EXPECT_EQ(client.finish(), 0);
}

// Calls the function directly, without a server. Parameters after the semicolon are cut, outer
// blanks trimmed and letters lowered; a control character or a non-ASCII byte gives an empty type
// instead of a partly cleaned one.
TEST(MarkdownImage, NormalisedContentTypes)
{
    struct Row {
        std::string header;
        std::string type;
    } const rows[] = {
        { " Image/PNG ; charset=x", "image/png" },
        { "image/svg+xml", "image/svg+xml" },
        { "\timage/gif\t", "image/gif" },
        { "", "" },
        { "image/p\x01ng", "" },
        { "image/p\xc3\xa9", "" },
        { "IMAGE/JPEG;", "image/jpeg" },
    };
    for (auto const& row : rows)
        EXPECT_EQ(net::normalised_content_type(row.header), row.type) << row.header;
}

// Fetches from one server whose routes each aim at a particular check: address, redirects, status,
// content type or size. Each reply is compared in full, so the rows also show which check speaks
// first when several could.
TEST(MarkdownImage, FetchesMeetEveryCheckInOrder)
{
    TempFolder root;
    // One body of exactly the limit and one a single byte longer pin down both sides of the
    // boundary.
    std::string const limit_body(size_t(net::IMAGE_SIZE_LIMIT), 'x');
    write_bytes(root / "limit.bin", limit_body);
    write_bytes(root / "over.bin", limit_body + "y");
    Json routes = Json::object();
    routes.set("/a.png", route(200, "PNGDATA", headers({ { "Content-Type", "image/png" } })));
    routes.set("/mixed", route(200, "abc", headers({ { "Content-Type", " Image/SVG+XML ; charset=utf-8" } })));
    routes.set("/no-type", route(200, "abc", headers({ { "Content-Type", Json() } })));
    routes.set("/html", route(200, "<b>", headers({ { "Content-Type", "text/html" } })));
    routes.set("/jpg", route(200, "abc", headers({ { "Content-Type", "image/jpg" } })));
    routes.set("/empty", route(200, "", headers({ { "Content-Type", "image/gif" } })));
    // The failing statuses carry an accepted image type, so the type cannot be the reason for the
    // refusal.
    routes.set("/gone", route(404, "", headers({ { "Content-Type", "image/png" } })));
    routes.set("/broken", route(503, "", headers({ { "Content-Type", "image/png" } })));
    routes.set("/same", route(304, "", headers({ { "Content-Type", "image/png" } })));
    // A redirect status without a Location cannot be followed and has to end as an unsuccessful
    // response.
    routes.set("/nowhere", route(302, "", headers({ { "Content-Type", "image/png" } })));
    routes.set("/ftp", route(302, "", headers({ { "Location", "ftp://127.0.0.1/x.png" } })));
    // Builds the chain /hop1 to /hop7. Starting at /hop1, the image is six redirects away and the
    // fetch must fail; /hop2-end leads to /hop3 and reaches it with five, which is still allowed.
    for (int i = 1; i <= 6; ++i)
        routes.set("/hop" + std::to_string(i), route(302, "", headers({ { "Location", "/hop" + std::to_string(i + 1) } })));
    routes.set("/hop7", route(200, "END", headers({ { "Content-Type", "image/png" } })));
    routes.set("/hop2-end", route(302, "", headers({ { "Location", "/hop3" } })));
    Json echo = route(200, "", headers({ { "Content-Type", "image/png" } }));
    // The reply body is then the request's own headers as JSON, which the test decodes further
    // down.
    echo.set("echoHeaders", true);
    routes.set("/echo", echo);
    routes.set("/to-echo", route(302, "", headers({ { "Location", "/echo" } })));
    // The oversized file is served twice, with and without a declared length, so that both the
    // check of the announced size and the count of received bytes are exercised.
    for (auto const& [name, file, declared] : { std::tuple { "/limit", "limit.bin", false }, { "/over", "over.bin", false },
             std::tuple { "/over-declared", "over.bin", true } }) {
        Json entry = HttpsTestServer::file_route(root / file);
        entry.set("contentLength", declared);
        entry.set("headers", headers({ { "Content-Type", "image/webp" } }));
        routes.set(name, entry);
    }
    HttpsTestServer server(root.path / "server", certificates(), routes);
    // The client has to be told of the test authority, or the server's certificate would not
    // verify.
    IpcClient client(isolated_environment(root, { { "PAVIX_HTTP_CA_FILE", certificates().ca_file.string() } }));
    std::string const base = "https://" + server.host();
    std::string const upper = "HTTPS://" + server.host();

    std::string const too_large = "Image exceeds the 10 MiB size limit.";
    // The reply is the data URL for a successful row and the error text for the others; YWJj is
    // "abc" and RU5E is "END".
    struct Row {
        std::string url;
        bool ok;
        std::string reply;
    } const rows[] = {
        { upper + "/a.png", true, "data:image/png;base64,UE5HREFUQQ==" },
        { base + "/mixed", true, "data:image/svg+xml;base64,YWJj" },
        { base + "/empty", true, "data:image/gif;base64," },
        { base + "/hop2-end", true, "data:image/png;base64,RU5E" },
        { base + "/no-type", false, "Unsupported image content type." },
        { base + "/html", false, "Unsupported image content type." },
        { base + "/jpg", false, "Unsupported image content type." },
        { base + "/gone", false, "HTTP status client error (404 Not Found)" },
        { base + "/broken", false, "HTTP status server error (503 Service Unavailable)" },
        { base + "/same", false, "Image request did not return a successful response." },
        { base + "/nowhere", false, "Image request did not return a successful response." },
        { base + "/hop1", false, "Number of redirects hit maximum amount" },
        { base + "/ftp", false, "Unsupported protocol" },
        { base + "/over-declared", false, too_large },
        { base + "/over", false, too_large },
        { "https://user@" + server.host() + "/a.png", false, "Image URLs cannot include credentials." },
        { "https://:secret@" + server.host() + "/a.png", false, "Image URLs cannot include credentials." },
        { " " + base + "/a.png", false, EXPECTED_URL },
        { "ftp://" + server.host() + "/a.png", false, EXPECTED_URL },
        { "https://127.0.0.1:1/a.png", false, "Couldn't connect to server" },
    };
    for (auto const& row : rows) {
        auto reply = client.call("fetch_markdown_image", url_args(row.url));
        EXPECT_EQ(reply.ok, row.ok) << row.url;
        EXPECT_EQ(reply.ok ? reply.value.as_string() : reply.error(), row.reply) << row.url;
        // No error names the address it was about.
        if (!reply.ok) {
            // The row for port 1 has this address in its URL, yet its expected error leaves it
            // out.
            EXPECT_EQ(reply.error().find("127.0.0.1"), std::string::npos) << reply.error();
        }
    }

    // A body of exactly the limit without a declared length is accepted whole.
    auto limit = client.call("fetch_markdown_image", url_args(base + "/limit"));
    ASSERT_TRUE(limit.ok) << limit.error();
    std::string const prefix = "data:image/webp;base64,";
    ASSERT_TRUE(limit.value.as_string().starts_with(prefix));
    // Compares the decoded bytes, so a body cut short or padded wrongly at the limit would show.
    EXPECT_EQ(base64_decoded(limit.value.as_string().substr(prefix.size())), limit_body);

    // The request asks for images and names no referrer after a redirect.
    for (auto const& path : { "/echo", "/to-echo" }) {
        auto echoed = client.call("fetch_markdown_image", url_args(base + path));
        ASSERT_TRUE(echoed.ok) << echoed.error();
        // Undoes the layers in turn: the data URL prefix, the base64, then the JSON of the echoed
        // headers.
        auto request = json_parse(base64_decoded(echoed.value.as_string().substr(std::string("data:image/png;base64,").size())));
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request.value().get("accept")->as_string(), "image/*");
        // A null pointer from get means that the header was absent, not just empty.
        EXPECT_EQ(request.value().get("referer"), nullptr) << path;
    }

    // The host was requested in lower case; a 6th redirect was never asked for.
    auto requests = server.requests();
    // The single request comes from the /hop2-end chain; the fetch that began at /hop1 gave up
    // before it.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/hop7"), 1);
    // One request shows that the refusal for size was not followed by another try.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/over-declared"), 1);
    EXPECT_EQ(client.finish(), 0);
}

// Shows when the authority file is read and that the outcome lasts. The first client starts
// without the file and succeeds once it is there; the second fails on its first fetch and keeps
// failing after the file is back.
TEST(MarkdownImage, AClientThatFailedToBuildFailsEveryLaterFetch)
{
    TempFolder root;
    Json routes = Json::object();
    routes.set("/a.png", route(200, "PNG", headers({ { "Content-Type", "image/png" } })));
    HttpsTestServer server(root.path / "server", certificates(), routes);
    // Just a path at this point; the file is copied there later.
    std::string const missing = root / "authorities.pem";
    IpcClient client(isolated_environment(root, { { "PAVIX_HTTP_CA_FILE", missing } }));
    std::string const url = "https://" + server.host() + "/a.png";

    // An invalid address is refused before the client is built.
    EXPECT_EQ(client.call("fetch_markdown_image", url_args("ftp://x/a.png")).error(), EXPECTED_URL);
    // The client is already running and has refused one address. That the next fetch succeeds
    // shows that neither step had read the authority file.
    std::filesystem::copy_file(certificates().ca_file, missing);
    auto first = client.call("fetch_markdown_image", url_args(url));
    ASSERT_TRUE(first.ok) << first.error();

    // A second run whose authority file is missing when the client is built.
    std::filesystem::remove(missing);
    IpcClient failing(isolated_environment(root, { { "PAVIX_HTTP_CA_FILE", missing } }));
    auto failed = failing.call("fetch_markdown_image", url_args(url));
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error(), "Could not read the trusted certificate authorities: No such file or directory (os error 2)");
    // Putting the file back must not help the second client: both further fetches repeat the first
    // error word for word.
    std::filesystem::copy_file(certificates().ca_file, missing);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(failing.call("fetch_markdown_image", url_args(url)).error(), failed.error());
    // The one request belongs to the first client; the failing one did not get as far as the
    // server.
    EXPECT_EQ(server.requests(), std::vector<std::string> { "/a.png" });
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(failing.finish(), 0);
}

// Four replies delayed by 600 ms each would take at least 2400 ms one after another, which is
// above the bound of 2000 ms. Run together they need little more than one delay.
TEST(MarkdownImage, SeveralFetchesRunAtOnce)
{
    TempFolder root;
    Json routes = Json::object();
    Json slow = route(200, "SLOW", headers({ { "Content-Type", "image/png" } }));
    slow.set("headerDelayMs", 600);
    for (int i = 0; i < 4; ++i)
        routes.set("/slow" + std::to_string(i), slow);
    HttpsTestServer server(root.path / "server", certificates(), routes);
    IpcClient client(isolated_environment(root, { { "PAVIX_HTTP_CA_FILE", certificates().ca_file.string() } }));
    auto started = std::chrono::steady_clock::now();
    std::vector<uint64_t> ids;
    // All four requests are sent before a reply is awaited; waiting inside this loop would put
    // them in sequence.
    for (int i = 0; i < 4; ++i)
        ids.push_back(client.send("fetch_markdown_image", url_args("https://" + server.host() + "/slow" + std::to_string(i))));
    for (auto id : ids) {
        // Waits by id, so the order in which the fetches finish does not matter.
        auto reply = client.wait_reply(id);
        EXPECT_EQ(reply.value.as_string(), "data:image/png;base64,U0xPVw==");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    EXPECT_EQ(client.finish(), 0);
}
