// The online commands through the real pavix-ipc: the update check and the
// contact service against a loopback HTTPS server of a test authority, the
// edition report over the emulated platform files, and the pages handed to
// the opener.
#include <files/FilesTestSupport.h>

#include <HttpsTestServer.h>
#include <base/Sha256.h>

#include <gtest/gtest.h>

#include <chrono>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <thread>

using namespace pavix;
using namespace pavix::files::testing;
using pavix::testing::HttpsTestServer;
using pavix::testing::IpcClient;
using pavix::testing::TestCertificates;

namespace {

// 67 ASCII characters, as the service's label is; a test value only.
std::string const TEST_LABEL = "pavix-test-signing-label-0123456789abcdefghijklmnopqrstuvwxyzABCDE";
std::string const INSTALLER_CODE = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

// Both statics are built on the first call and shared by the later ones, so the authority is made
// once per test process. The folder is declared first because statics are destroyed in reverse
// order, which keeps it alive for as long as the certificates that live in it.
TestCertificates const& certificates()
{
    static TempFolder folder;
    static TestCertificates made = pavix::testing::make_test_certificates(folder.path / "authority");
    return made;
}

// Clearing declared_length makes the server answer without announcing a size, so a client can
// notice an oversized body only while reading it.
Json route(std::string const& body, int status = 200, bool declared_length = true)
{
    Json made = HttpsTestServer::text_route(body, status);
    if (!declared_length)
        made.set("contentLength", false);
    return made;
}

Json routes(std::string const& path, Json const& answer)
{
    Json all = Json::object();
    all.set(path, answer);
    return all;
}

// A home, a server and the settings that point the commands at it.
struct OnlineHome {
    // The order of these members matters: the server and the settings are initialised from root,
    // and on destruction the server goes before the folder it uses.
    TempFolder root;
    HttpsTestServer server { root.path / "server", certificates() };
    std::map<std::string, std::string> settings {
        { "PAVIX_HTTP_CA_FILE", certificates().ca_file.string() },
        { "PAVIX_CONTACT_SIGNING_LABEL", TEST_LABEL },
        { "PAVIX_EDITION_INSTALLER_CODE", INSTALLER_CODE },
        { "PAVIX_EMULATION_FOLDER", (root.path / "emulation").string() },
    };
    // The host is filled in here because it comes from the running server. Update and site
    // requests both go to that one server and are told apart by their paths.
    OnlineHome()
    {
        settings["PAVIX_UPDATE_HOST"] = server.host();
        settings["PAVIX_SITE_HOST"] = server.host();
        fs::create_directories(root.path / "emulation");
    }
    std::map<std::string, std::string> environment() const { return isolated_environment(root, settings); }
    fs::path pavix_folder() const { return root.path / "home/.pavix"; }
    void emulate(std::string const& name, std::string const& json) const { write_bytes((root.path / "emulation" / name).string(), json); }
};

// Expects complete, padded base64. EVP_DecodeBlock counts padding as decoded zero bytes, so "QQ=="
// yields length 3, and taking off the 2 padding characters leaves the single byte "A".
std::string base64_decode(std::string const& text)
{
    std::string out(text.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<unsigned char const*>(text.data()), static_cast<int>(text.size()));
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

// The values of the named headers of one request, in the order sent.
std::vector<std::pair<std::string, std::string>> headers_named(Json const& exchange, std::vector<std::string> const& names)
{
    std::vector<std::pair<std::string, std::string>> found;
    // The recorded headers are one flat array of alternating names and values, hence the step of
    // two and the check that a value follows.
    auto const& list = exchange.get("headers")->as_array();
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        for (auto const& name : names) {
            // Header names are compared without regard to case, but the result carries the
            // spelling given in `names`, so expectations do not depend on how the client writes
            // them.
            if (strcasecmp(list[i].as_string().c_str(), name.c_str()) == 0)
                found.emplace_back(name, list[i + 1].as_string());
        }
    }
    return found;
}

// Trailing spaces are legal after a JSON value, so this brings a valid answer to an exact byte
// count without changing its meaning. A size below the text's length would cut it.
std::string padded(std::string text, size_t size)
{
    text.resize(size, ' ');
    return text;
}

// February 30 is no calendar day, so accepting it shows that the date is checked for its shape
// alone. The extra "x" must be ignored and must not appear in the reply.
std::string const VALID_UPDATE = R"({"ok":true,"latestVersion":"v1.4.0","publishedAt":"2026-02-30","x":1})";

}

TEST(OnlineUpdate, AnswersAndFailures)
{
    OnlineHome home;
    // One client serves the whole table, so a case that fails must also leave it able to answer
    // the next.
    IpcClient ipc(home.environment());
    struct Case {
        char const* name;
        Json answer;
        bool ok;
        std::string expected;
    };
    // The size cases meet at the limit: 16384 bytes pass, and 16385 are refused whether or not a
    // length is declared. The columns in the JSON errors count from 1: column 33 is the closing
    // brace of the answer without a date, and column 54 is the last character of the second "1.5"
    // value in the answer with the repeated key.
    std::vector<Case> const cases {
        { "valid", route(VALID_UPDATE), true, R"({"latestVersion":"v1.4.0","publishedAt":"2026-02-30"})" },
        { "array form", route(R"([true,"1.2.3.4","9999-99-99"])"), true, R"({"latestVersion":"1.2.3.4","publishedAt":"9999-99-99"})" },
        { "exactly the limit", route(padded(VALID_UPDATE, 16384)), true, R"({"latestVersion":"v1.4.0","publishedAt":"2026-02-30"})" },
        { "ok false", route(R"({"ok":false,"latestVersion":"1.4.0","publishedAt":"2026-02-03"})"), false, "Update response was invalid." },
        { "upper-case V", route(R"({"ok":true,"latestVersion":"V1.4","publishedAt":"2026-02-03"})"), false, "Update response was invalid." },
        { "five groups", route(R"({"ok":true,"latestVersion":"1.2.3.4.5","publishedAt":"2026-02-03"})"), false, "Update response was invalid." },
        { "short month", route(R"({"ok":true,"latestVersion":"1.4","publishedAt":"2026-2-03"})"), false, "Update response was invalid." },
        { "repeated key", route(R"({"ok":true,"latestVersion":"1.4","latestVersion":"1.5","publishedAt":"2026-02-03"})"), false,
            "duplicate field `latestVersion` at line 1 column 54" },
        { "missing date", route(R"({"ok":true,"latestVersion":"1.4"})"), false, "missing field `publishedAt` at line 1 column 33" },
        { "not JSON", route("<html>"), false, "expected value at line 1 column 1" },
        { "503", route("{}", 503), false, "Update endpoint returned 503 Service Unavailable." },
        { "404", route("{}", 404), false, "Update endpoint returned 404 Not Found." },
        { "declared too large", [] { Json r = Json::object(); r.set("status", 200); r.set("repeat", 16385); return r; }(), false,
            "Update response was too large." },
        { "chunked too large", route(padded(VALID_UPDATE, 16385), 200, false), false, "Update response was too large." },
    };
    for (auto const& c : cases) {
        home.server.set_routes(routes("/api/update.php", c.answer));
        auto reply = ipc.call("check_app_update");
        EXPECT_EQ(reply.ok, c.ok) << c.name << ": " << reply.value.dump();
        EXPECT_EQ(reply.ok ? reply.value.dump() : reply.error(), c.expected) << c.name;
    }
    auto exchanges = home.server.exchanges();
    // The server's record grows across the route changes, so equal sizes mean one request per
    // case, with no retry after a 503 or a bad body.
    ASSERT_EQ(exchanges.size(), cases.size());
    for (auto const& exchange : exchanges) {
        EXPECT_EQ(exchange.get("method")->as_string(), "GET");
        EXPECT_EQ(exchange.get("url")->as_string(), "/api/update.php");
        EXPECT_EQ(headers_named(exchange, { "Accept", "User-Agent" }),
            (std::vector<std::pair<std::string, std::string>> { { "Accept", "application/json" }, { "User-Agent", "Pavix/1.3.1" } }));
    }
}

TEST(OnlineUpdate, UnsetHostAndConnectionFailure)
{
    OnlineHome home;
    auto unset = home.settings;
    unset["PAVIX_UPDATE_HOST"] = "";
    IpcClient no_host(isolated_environment(home.root, unset));
    auto refused = no_host.call("check_app_update");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error(), "Update host is not configured.");
    // The page command builds its address from the same host setting as the check, so it has to
    // fail with the same text instead of handing the opener an incomplete address.
    auto page = no_host.call("open_app_update_page", Json(Json::Object { { "language", "ja" } }));
    EXPECT_EQ(page.error(), "Update host is not configured.");

    auto closed = home.settings;
    // Nothing is expected to listen on this port. The wording of a connection error is not fixed
    // by the test, so only the host is looked for in it.
    closed["PAVIX_UPDATE_HOST"] = "127.0.0.1:9";
    IpcClient nobody(isolated_environment(home.root, closed));
    auto failed = nobody.call("check_app_update");
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.error().find("127.0.0.1"), std::string::npos) << failed.error();
    EXPECT_TRUE(home.server.exchanges().empty());
}

TEST(OnlineContact, AccessAnswers)
{
    OnlineHome home;
    IpcClient ipc(home.environment());
    struct Case {
        Json answer;
        bool ok;
        std::string expected;
    };
    // The answer is trimmed before it is compared, and that includes the ideographic space U+3000
    // and the no-break space U+00A0. An invalid byte is shown as U+FFFD in the error, and a 500
    // status wins over a body that would otherwise mean yes.
    std::vector<Case> const cases {
        { route("1\n"), true, "true" },
        { route("0"), true, "false" },
        { route("\u3000 1\u00a0\r\n"), true, "true" },
        { route("yes"), false, "Unexpected contact access response: yes" },
        { route(""), false, "Unexpected contact access response: " },
        { route("\xff"), false, "Unexpected contact access response: \ufffd" },
        { route("1", 500), false, "Contact access endpoint returned 500 Internal Server Error." },
        { route(std::string(16385, '1'), 200, false), false, "Contact access response was too large." },
    };
    for (auto const& c : cases) {
        home.server.set_routes(routes("/editor/access.php", c.answer));
        auto reply = ipc.call("check_contact_access");
        EXPECT_EQ(reply.ok, c.ok) << c.expected;
        EXPECT_EQ(reply.ok ? reply.value.dump() : reply.error(), c.expected);
    }
    auto exchanges = home.server.exchanges();
    ASSERT_EQ(exchanges.size(), cases.size());
    // Unlike the update check, this request asks for plain text and its User-Agent carries no
    // version.
    EXPECT_EQ(headers_named(exchanges[0], { "Accept", "User-Agent" }),
        (std::vector<std::pair<std::string, std::string>> { { "Accept", "text/plain" }, { "User-Agent", "Pavix" } }));
}

TEST(OnlineContact, RefusedMessagesSendNothing)
{
    OnlineHome home;
    // The contact route is a working one, so the empty record at the end shows that the refusal
    // happened before any request was made.
    home.server.set_routes(routes("/editor/contact.php", route("")));
    IpcClient ipc(home.environment());
    // Each repeat is one code point, three UTF-8 bytes and two half-width units, so the whole text
    // measures 4001, 12003 or 8002 depending on the unit.
    std::string japanese_4001;
    for (int i = 0; i < 4001; ++i)
        japanese_4001 += "\u3042";
    struct Case {
        std::string message;
        std::string reply_email;
        std::string expected;
    };
    // Length is measured after trimming: the third message has 33 characters as given but 29 once
    // its spaces and newlines are gone. The "short" case breaks both rules and must report the
    // message, which fixes the order of the checks. The address cases lack a dot after the "@",
    // hold an inner space, or run to 257 bytes.
    std::vector<Case> const cases {
        { std::string(29, 'a'), "a@b.c", "Message must be at least 30 half-width characters." },
        { std::string(40, ' '), "a@b.c", "Message must be at least 30 half-width characters." },
        { "  " + std::string(29, 'a') + "\n\n", "a@b.c", "Message must be at least 30 half-width characters." },
        { japanese_4001, "a@b.c", "Message is too long." },
        { "short", "not an address", "Message must be at least 30 half-width characters." },
        { std::string(30, 'a'), "a@b", "Reply email is invalid." },
        { std::string(30, 'a'), "a b@c.d", "Reply email is invalid." },
        { std::string(30, 'a'), std::string(245, 'a') + "@example.com", "Reply email is invalid." },
    };
    for (auto const& c : cases) {
        auto reply = ipc.call("send_contact_message", Json(Json::Object { { "message", c.message }, { "replyEmail", c.reply_email } }));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error(), c.expected) << c.message.substr(0, 40);
    }
    EXPECT_TRUE(home.server.exchanges().empty());
}

TEST(OnlineContact, SignedMessageReachesTheServer)
{
    OnlineHome home;
    // The answer is deliberately broken JSON: a successful status is enough, and the command must
    // not try to parse the body.
    home.server.set_routes(routes("/editor/contact.php", route("{\"ignored\":")));
    IpcClient ipc(home.environment());
    // The tab in front and the ordinary and ideographic spaces at the end must be trimmed, while
    // the control characters, the quotes, the backslash and the newline inside must survive as
    // JSON escapes.
    std::string message = "\t Hello \"team\" \\ path\x01\x1f\nline two, caf\u00e9 \u3053\u3093\u306b\u3061\u306f \u3000";
    Json args(Json::Object { { "message", message }, { "replyEmail", "  user@example.com\n" } });
    auto before = std::chrono::system_clock::now();
    auto first = ipc.call("send_contact_message", args);
    // The same arguments are sent again so that both bodies are identical and the nonces can be
    // compared below.
    auto second = ipc.call("send_contact_message", args);
    ASSERT_TRUE(first.ok) << first.error();
    ASSERT_TRUE(second.ok) << second.error();
    EXPECT_TRUE(first.value.is_null());

    std::string const expected_body = "{\"appVersion\":\"1.3.1\",\"message\":\"Hello \\\"team\\\" \\\\ path\\u0001\\u001f\\nline two, caf\u00e9 "
                                      "\u3053\u3093\u306b\u3061\u306f\",\"replyEmail\":\"user@example.com\",\"subject\":\"Pavix\u30a8\u30c7\u30a3"
                                      "\u30bf\u30a2\u30d7\u30ea\u304b\u3089\u9023\u7d61\"}";
    auto exchanges = home.server.exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    std::vector<std::string> nonces;
    // The HMAC key is the raw 32-byte digest of the label, neither the label itself nor the
    // digest's hex text.
    std::array<uint8_t, 32> key {};
    {
        Sha256 digest;
        digest.update(TEST_LABEL);
        key = digest.finish();
    }
    for (auto const& exchange : exchanges) {
        EXPECT_EQ(exchange.get("method")->as_string(), "POST");
        EXPECT_EQ(exchange.get("url")->as_string(), "/editor/contact.php");
        // The server records bodies in base64, so the body is decoded before it is compared and
        // signed again.
        std::string body = base64_decode(exchange.get("body")->as_string());
        EXPECT_EQ(body, expected_body);
        auto headers = headers_named(exchange, { "Content-Type", "Accept", "User-Agent", "X-Pavix-Timestamp", "X-Pavix-Nonce", "X-Pavix-Signature" });
        // This has to be an ASSERT, since the indexed reads below rely on all six headers being
        // there.
        ASSERT_EQ(headers.size(), 6u);
        std::vector<std::string> names;
        for (auto const& [name, value] : headers)
            names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string> { "Content-Type", "Accept", "User-Agent", "X-Pavix-Timestamp", "X-Pavix-Nonce", "X-Pavix-Signature" }));
        EXPECT_EQ(headers[0].second, "application/json");
        EXPECT_EQ(headers[1].second, "application/json");
        EXPECT_EQ(headers[2].second, "Pavix");
        // The start time is cut to whole seconds because the header has no finer unit. A start at
        // 1000.9 becomes 1000, so a timestamp of 1000 from the same second still passes; comparing
        // with the fraction would reject it.
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
        long long timestamp = std::stoll(headers[3].second);
        EXPECT_GE(timestamp, seconds);
        EXPECT_LE(timestamp, seconds + 30);
        EXPECT_EQ(headers[4].second.size(), 64u);
        nonces.push_back(headers[4].second);
        // The signed text is the timestamp, the nonce and the body joined by single newlines. It
        // is rebuilt from what the server received, so a header or body changed on the way would
        // no longer match.
        std::string signed_text = headers[3].second + "\n" + headers[4].second + "\n" + body;
        unsigned char mac[32];
        unsigned int length = 0;
        // The expected value is computed directly with OpenSSL, so the test does not lean on the
        // signing function it is checking.
        HMAC(EVP_sha256(), key.data(), 32, reinterpret_cast<unsigned char const*>(signed_text.data()), signed_text.size(), mac, &length);
        EXPECT_EQ(headers[5].second, hex_lower(mac, length));
    }
    EXPECT_NE(nonces[0], nonces[1]);

    home.server.set_routes(routes("/editor/contact.php", route("", 500)));
    EXPECT_EQ(ipc.call("send_contact_message", args).error(), "Contact endpoint returned 500 Internal Server Error.");
    // Whatever else the process printed, after successes and a failure alike, must not contain the
    // label.
    for (auto const& line : ipc.other_lines())
        EXPECT_EQ(line.dump().find(TEST_LABEL), std::string::npos);
}

TEST(OnlineContact, MissingLabelOrHostSendsNothing)
{
    OnlineHome home;
    home.server.set_routes(routes("/editor/access.php", route("1")));
    Json args(Json::Object { { "message", std::string(40, 'a') }, { "replyEmail", "user@example.com" } });
    auto no_label = home.settings;
    // The access check needs the label as well, even though it posts no message: without one,
    // neither command may contact the server.
    no_label.erase("PAVIX_CONTACT_SIGNING_LABEL");
    IpcClient unsigned_client(isolated_environment(home.root, no_label));
    EXPECT_EQ(unsigned_client.call("check_contact_access").error(), "Contact signing label is not configured.");
    EXPECT_EQ(unsigned_client.call("send_contact_message", args).error(), "Contact signing label is not configured.");

    auto no_host = home.settings;
    // A host made of nothing but white space counts as not configured. The label is present here,
    // so this error is about the host alone.
    no_host["PAVIX_SITE_HOST"] = " ";
    IpcClient hostless(isolated_environment(home.root, no_host));
    EXPECT_EQ(hostless.call("check_contact_access").error(), "Contact host is not configured.");
    EXPECT_EQ(hostless.call("send_contact_message", args).error(), "Contact host is not configured.");
    EXPECT_TRUE(home.server.exchanges().empty());
}

namespace {

// The replies are compared as dumped text, so the keys must be set in the same order as in
// distribution_status_to_json, and absent values must be written as null, not left out.
std::string status_json(bool msi, bool store, std::optional<std::string> executable, std::optional<std::string> family)
{
    Json out = Json::object();
    out.set("channel", "web");
    out.set("msiInstalled", msi);
    out.set("storeInstalled", store);
    out.set("msiExecutable", executable ? Json(*executable) : Json());
    out.set("storePackageFamilyName", family ? Json(*family) : Json());
    return out.dump();
}

std::string const FAMILY = "Pavix.Store_8wekyb3d8bbwe";

// The last {"spawn":[...]} line that pavix-ipc printed.
std::optional<std::string> last_spawn(IpcClient const& ipc)
{
    // The client keeps the lines of earlier calls too, so the loop runs to the end and the newest
    // spawn replaces older ones.
    std::optional<std::string> found;
    for (auto const& line : ipc.other_lines()) {
        if (Json const* spawn = line.get("spawn"))
            found = spawn->dump();
    }
    return found;
}

}

TEST(OnlineEditions, StoreMarkerCases)
{
    struct Case {
        char const* name;
        std::optional<std::string> marker;
        std::string packages;
        bool installed;
        // Whether the marker file exists after the call. It is false both for a deleted marker and
        // for a case that had none.
        bool kept;
    };
    std::string const marker = R"({"packageFamilyName":")" + FAMILY + R"(","version":"1.3.0","updatedAtMs":5})";
    // Deletion needs a marker that parses. With "version" null the package query would confirm the
    // family, yet parsing fails first, so the edition is not reported and the file stays; the
    // truncated and repeated-key markers behave alike. The readable markers whose family is not
    // confirmed are deleted.
    std::vector<Case> const cases {
        { "no marker", std::nullopt, "{}", false, false },
        { "only a version", R"({"version":"1.3.0"})", "{}", false, false },
        { "family installed", marker, R"({")" + FAMILY + R"(":{"count":1,"result":0}})", true, true },
        { "buffer too small", marker, R"({")" + FAMILY + R"(":{"count":2,"result":122}})", true, true },
        { "count 0", marker, R"({")" + FAMILY + R"(":{"count":0,"result":0}})", false, false },
        { "other result", marker, R"({")" + FAMILY + R"(":{"count":1,"result":87}})", false, false },
        { "family not listed", marker, "{}", false, false },
        { "version null", R"({"packageFamilyName":")" + FAMILY + R"(","version":null})", R"({")" + FAMILY + R"(":{"count":1,"result":0}})", false, true },
        { "not JSON", "{\"packageFamilyName\":", "{}", false, true },
        { "repeated key", R"({"version":"1","version":"2"})", "{}", false, true },
    };
    for (auto const& c : cases) {
        // Each case gets its own home, because the call under test may delete the marker and would
        // otherwise affect the next case.
        OnlineHome home;
        home.emulate("packages.json", c.packages);
        fs::path marker_path = home.pavix_folder() / "store-edition.json";
        if (c.marker)
            write_bytes(marker_path.string(), *c.marker);
        IpcClient ipc(home.environment());
        auto reply = ipc.call("distribution_status");
        ASSERT_TRUE(reply.ok) << c.name;
        EXPECT_EQ(reply.value.dump(), status_json(false, c.installed, std::nullopt, c.installed ? std::optional(FAMILY) : std::nullopt)) << c.name;
        EXPECT_EQ(fs::exists(marker_path), c.kept) << c.name;
    }
}

TEST(OnlineEditions, FifoInPlaceOfStateFilesDoesNotHold)
{
    OnlineHome home;
    fs::create_directories(home.pavix_folder());
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain
    // blocking open would hang the command.
    for (auto name : { "store-edition.json", "shared-settings-store-v1.json" })
        ASSERT_EQ(::mkfifo((home.pavix_folder() / name).c_str(), 0600), 0);
    IpcClient ipc(home.environment());
    auto started = std::chrono::steady_clock::now();
    auto status = ipc.call("distribution_status");
    auto shared = ipc.call("read_shared_editor_settings", Json(Json::Object { { "sourceChannel", "store" } }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(status.value.dump(), status_json(false, false, std::nullopt, std::nullopt));
    EXPECT_TRUE(shared.ok && shared.value.is_null()) << shared.value.dump();
    // The FIFO counts as unreadable, not as stale, so it must not be deleted.
    EXPECT_TRUE(fs::exists(home.pavix_folder() / "store-edition.json"));
}

TEST(OnlineEditions, WebEditionLocations)
{
    OnlineHome home;
    // The space in this name checks that the registry value is taken whole and not cut at the
    // first blank.
    fs::path installed = home.root.path / "Installed Pavix";
    fs::path empty = home.root.path / "empty";
    fs::path program_files = home.root.path / "programs";
    fs::create_directories(empty);
    fs::create_directories(installed);
    fs::create_directories(program_files / "Pavix");
    std::string result_file = (home.root.path / "launched.txt").string();
    for (auto const& folder : { installed, program_files / "Pavix" }) {
        // The script writes down the path it was started by, which lets the test tell the two
        // installed copies apart.
        write_bytes((folder / "Pavix").string(), "#!/bin/sh\necho \"$0\" > '" + result_file + "'\n");
        fs::permissions(folder / "Pavix", fs::perms::owner_all);
    }
    std::string registry_line = "\r\nHKEY_CURRENT_USER\\Software\\Pavix\\Pavix\r\n    InstallDir    REG_SZ    ";
    // Writes the registry tool's answer with CRLF line ends, a key line before the value and
    // spaces after the folder, so the parser has to skip and trim.
    auto registry = [&](fs::path const& folder, int exit_code, std::string type = "REG_SZ") {
        Json file = Json::object();
        file.set("exitCode", exit_code);
        std::string line = registry_line;
        line.replace(line.find("REG_SZ"), 6, type);
        file.set("output", line + folder.string() + "   \r\n\r\n");
        home.emulate("registry.json", file.dump());
    };
    struct Case {
        char const* name;
        std::function<void()> arrange;
        bool with_program_files;
        std::optional<fs::path> found;
    };
    // The cases share one home and run in order: each of the first four rewrites registry.json and
    // the last removes it. The failing tool still prints a usable folder, which shows that its
    // exit code is checked before its output.
    std::vector<Case> const cases {
        { "registry folder", [&] { registry(installed, 0); }, true, installed / "Pavix" },
        { "registry folder without the program", [&] { registry(empty, 0); }, true, program_files / "Pavix/Pavix" },
        { "expandable value", [&] { registry(installed, 0, "REG_EXPAND_SZ"); }, true, program_files / "Pavix/Pavix" },
        { "registry tool fails", [&] { registry(installed, 1); }, false, std::nullopt },
        { "nothing anywhere", [&] { fs::remove(home.root.path / "emulation/registry.json"); }, false, std::nullopt },
    };
    for (auto const& c : cases) {
        c.arrange();
        auto settings = home.settings;
        // This setting makes the spawn start a real process; in the page tests without it, the
        // command line is only printed.
        settings["PAVIX_SPAWN_REAL"] = "1";
        if (c.with_program_files)
            settings["ProgramFiles"] = program_files.string();
        IpcClient ipc(isolated_environment(home.root, settings));
        auto status = ipc.call("distribution_status");
        std::optional<std::string> path = c.found ? std::optional(c.found->string()) : std::nullopt;
        EXPECT_EQ(status.value.dump(), status_json(c.found.has_value(), false, path, std::nullopt)) << c.name;
        // A file left by the previous case would end the wait below at once and hide a launch that
        // did nothing.
        fs::remove(result_file);
        auto launched = ipc.call("launch_web_edition");
        if (!c.found) {
            EXPECT_EQ(launched.error(), "The website edition is not installed.") << c.name;
            continue;
        }
        ASSERT_TRUE(launched.ok) << c.name << ": " << launched.error();
        // The program is started detached, so the reply can arrive before the script has written
        // anything. The test looks every 20 milliseconds for up to 5 seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(result_file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(read_bytes(result_file), c.found->string() + "\n") << c.name;
    }

    // The installer knows the product though no program is found.
    home.emulate("installer.json", R"({"relatedProducts":[")" + INSTALLER_CODE + R"("]})");
    // The last case removed the registry answer and this client has no ProgramFiles folder, so the
    // installer query is the sole evidence left. It sets msiInstalled but gives no path to launch.
    IpcClient ipc(home.environment());
    EXPECT_EQ(ipc.call("distribution_status").value.dump(), status_json(true, false, std::nullopt, std::nullopt));
    EXPECT_EQ(ipc.call("launch_web_edition").error(), "The website edition is not installed.");
    auto other_code = home.settings;
    // With a code that the installer does not list, the product counts as not installed, so the
    // answer depends on the configured code.
    other_code["PAVIX_EDITION_INSTALLER_CODE"] = "{00000000-0000-0000-0000-000000000000}";
    IpcClient other(isolated_environment(home.root, other_code));
    EXPECT_EQ(other.call("distribution_status").value.dump(), status_json(false, false, std::nullopt, std::nullopt));
}

TEST(OnlinePages, OpenerReceivesTheAddresses)
{
    OnlineHome home;
    auto settings = home.settings;
    settings["PAVIX_OPENER"] = "/usr/bin/test-opener";
    IpcClient ipc(isolated_environment(home.root, settings));
    std::string host = home.server.host();
    struct Case {
        char const* command;
        std::string language;
        std::string address;
    };
    // Language codes are matched exactly, with English as the fallback: "ptBr" gives "pt" but
    // "PTBR" gives "en". Of the two Chinese codes, "zhHans" has its own page and "zhHant" falls
    // back.
    std::vector<Case> const cases {
        { "open_app_update_page", "ptBr", "https://" + host + "/pt/#download" },
        { "open_app_update_page", "zhHans", "https://" + host + "/zh/#download" },
        { "open_app_update_page", "zhHant", "https://" + host + "/en/#download" },
        { "open_latest_version_page", "ptBr", "https://" + host + "/history.html?lang=pt" },
        { "open_latest_version_page", "PTBR", "https://" + host + "/history.html?lang=en" },
        { "open_latest_version_page", "", "https://" + host + "/history.html?lang=en" },
        { "open_latest_version_page", "ja", "https://" + host + "/history.html?lang=ja" },
    };
    for (auto const& c : cases) {
        auto reply = ipc.call(c.command, Json(Json::Object { { "language", c.language } }));
        ASSERT_TRUE(reply.ok) << reply.error();
        EXPECT_TRUE(reply.value.is_null());
        // The opener's path need not exist, because the spawn is printed here and not run. The
        // address must arrive as one separate argument.
        EXPECT_EQ(last_spawn(ipc), Json(Json::Array { Json("/usr/bin/test-opener"), Json(c.address) }).dump()) << c.language;
    }
    ASSERT_TRUE(ipc.call("open_installed_apps_settings").ok);
    EXPECT_EQ(last_spawn(ipc), R"(["/usr/bin/test-opener","ms-settings:appsfeatures"])");

    // An opener that cannot start answers with the process module's text.
    settings["PAVIX_SPAWN_REAL"] = "1";
    // With real spawning on, a missing opener has to reach the caller as an error for the pages
    // and the settings command alike, not as a null reply.
    settings["PAVIX_OPENER"] = "no-such-opener-anywhere";
    IpcClient real(isolated_environment(home.root, settings));
    EXPECT_EQ(real.call("open_app_update_page", Json(Json::Object { { "language", "en" } })).error(), "program not found");
    EXPECT_EQ(real.call("open_installed_apps_settings").error(), "program not found");
}
