// The pure parts of the online services: the update answer's forms and
// reader, the contact rules, body and signature, the site languages and the
// registry tool's output.
#include "Contact.h"
#include "Editions.h"
#include "ProductPages.h"
#include "UpdateCheck.h"

#include <base/ErrorText.h>
#include <files/FilesTestSupport.h>

#include <gtest/gtest.h>

using namespace pavix;
using namespace pavix::online;

// Runs the online helpers on fixed inputs and compares the results with literals. The table tests
// stream the input into the failure message, so a failing row names itself. Error texts and the
// contact body are compared whole, which holds wording, column numbers and key order fixed. The
// registry test needs a real folder and creates a temporary one first.
TEST(UpdateForms, VersionsAndDates)
{
    struct Case {
        std::string text;
        bool version;
        bool date;
    };
    // Version groups are judged by their characters and not by their value, so one too long for a
    // 64-bit integer passes. Dates are held to their form alone: 2026-02-30 passes, while the
    // nine-byte 2026-2-03 fails.
    std::vector<Case> const cases {
        { "v1.4.0", true, false },
        { "1", true, false },
        { "1.2.3.4", true, false },
        { "01.020", true, false },
        { "99999999999999999999999.1", true, false },
        { "V1.4", false, false },
        { "1.2.3.4.5", false, false },
        { "1..2", false, false },
        { "", false, false },
        { "v", false, false },
        { "vv1", false, false },
        { "1.2-beta", false, false },
        { " 1.2", false, false },
        { "2026-02-30", false, true },
        { "9999-99-99", false, true },
        { "2026-2-03", false, false },
        { "2026/02/03", false, false },
        { "2026-02-03T10:00", false, false },
        { "2026-02-0x", false, false },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(is_version_text(c.text), c.version) << c.text;
        EXPECT_EQ(is_date_text(c.text), c.date) << c.text;
    }
}

TEST(UpdateForms, ResponseReader)
{
    auto array = read_app_update_response("[true,\"1.4.0\",\"2026-01-02\"]  \n");
    ASSERT_FALSE(array.is_error()) << array.error().text();
    EXPECT_TRUE(array.value().ok);
    EXPECT_EQ(array.value().latest_version, "1.4.0");
    EXPECT_EQ(array.value().published_at, "2026-01-02");

    struct Case {
        std::string body;
        std::string error;
    };
    // Columns count from one. In the first row the closing brace is byte 35, in the second the
    // repeated key's value ends at byte 20, and in the last the stray x is byte 60, after a
    // 58-byte record and a space.
    std::vector<Case> const cases {
        { "{\"ok\":true,\"latestVersion\":\"1.4.0\"}", "missing field `publishedAt` at line 1 column 35" },
        { "{\"ok\":true,\"ok\":true,\"latestVersion\":\"1\",\"publishedAt\":\"2026-01-02\"}", "duplicate field `ok` at line 1 column 20" },
        { "[true,\"1.4.0\"]", "invalid length 2, expected struct AppUpdateResponse with 3 elements at line 1 column 14" },
        { "{\"ok\":\"yes\",\"latestVersion\":\"1\",\"publishedAt\":\"2026-01-02\"}", "invalid type: string \"yes\", expected a boolean at line 1 column 11" },
        { "\"text\"", "invalid type: string \"text\", expected struct AppUpdateResponse at line 1 column 6" },
        { "{\"ok\":true,\"latestVersion\":\"1\",\"publishedAt\":\"2026-01-02\"} x", "trailing characters at line 1 column 60" },
    };
    for (auto const& c : cases) {
        auto read = read_app_update_response(c.body);
        ASSERT_TRUE(read.is_error()) << c.body;
        EXPECT_EQ(json_error_text(read.error()), c.error) << c.body;
    }
}

// Width is neither bytes nor characters: two hiragana take six bytes and count 4. The last text
// has three characters in seven bytes and counts 5.
TEST(ContactRules, HalfWidthCount)
{
    EXPECT_EQ(half_width_count(""), 0u);
    EXPECT_EQ(half_width_count("abc\n"), 4u);
    EXPECT_EQ(half_width_count("\u3042\u3044"), 4u);
    EXPECT_EQ(half_width_count("\u00e9\U0001F600a"), 5u);
}

TEST(ContactRules, ReplyAddresses)
{
    // With the 11 bytes of @example.co this makes 254 bytes, which pass; @example.com makes 255,
    // which fail.
    std::string local(243, 'a');
    struct Case {
        std::string address;
        bool valid;
    };
    // A second @ and letters outside ASCII are accepted. White space is refused beyond ASCII too,
    // as U+3000 and U+00A0 show, and a dot may neither begin nor end the host part.
    std::vector<Case> const cases {
        { "user@example.com", true },
        { "a@b.c", true },
        { "a@b@c.d", true },
        { "\u00fcser@b\u00e9.de", true },
        { local + "@example.co", true },
        { local + "@example.com", false },
        { "user @example.com", false },
        { "user\u3000x@example.com", false },
        { "user\u00a0x@example.com", false },
        { "userexample.com", false },
        { "@example.com", false },
        { "user@", false },
        { "user@example", false },
        { "user@.example.com", false },
        { "user@example.com.", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_valid_reply_email(c.address), c.valid) << c.address;
}

TEST(ContactBody, KeysInByteOrderAndEscapes)
{
    // Mixes the bytes that JSON must escape: quote, backslash, controls with a short escape, and
    // 0x01 and 0x1f, which need the hex form. 0x7f and text outside ASCII stay as they are.
    std::string message = std::string("q\"b\\s\x01\x1f\b\t\n\f\r\x7f") + "\u00e9\u3042";
    std::string body = contact_message_body(message, "a@b.c");
    std::string expected = "{\"appVersion\":\"1.3.1\",\"message\":\"q\\\"b\\\\s\\u0001\\u001f\\b\\t\\n\\f\\r\x7f\u00e9\u3042\","
                           "\"replyEmail\":\"a@b.c\",\"subject\":\"Pavix\u30a8\u30c7\u30a3\u30bf\u30a2\u30d7\u30ea\u304b\u3089\u9023\u7d61\"}";
    EXPECT_EQ(body, expected);
    // Five ASCII bytes and eleven characters of three bytes each make 38, so the literal was
    // stored as UTF-8.
    EXPECT_EQ(std::string("Pavix\u30a8\u30c7\u30a3\u30bf\u30a2\u30d7\u30ea\u304b\u3089\u9023\u7d61").size(), 38u);
}

TEST(ContactBody, SignatureMatchesAnIndependentComputation)
{
    // Computed with another HMAC-SHA-256 implementation for these inputs.
    std::string body = "{\"appVersion\":\"1.3.1\",\"message\":\"m\",\"replyEmail\":\"a@b.c\",\"subject\":\"x\"}";
    auto signed_body = sign_contact_body(body, std::string(67, 'L'), static_cast<unsigned __int128>(1700000000123456789ull), 4242);
    EXPECT_EQ(signed_body.timestamp, "1700000000");
    EXPECT_EQ(signed_body.nonce, "34050a1c5f670e8e80084407ee849122cf948b85c6dd1a69044181fe40362bd5");
    EXPECT_EQ(signed_body.signature, "cbaff3c1d31e9363eb43166c6f9aec8837f956ad425259c2963baa36d54b14e5");
    // The time is in nanoseconds, and the timestamp is its whole seconds. One nanosecond more
    // leaves the timestamp alone but changes the nonce, and with it the signature.
    auto later = sign_contact_body(body, std::string(67, 'L'), static_cast<unsigned __int128>(1700000000123456790ull), 4242);
    EXPECT_EQ(later.timestamp, signed_body.timestamp);
    EXPECT_NE(later.nonce, signed_body.nonce);
    EXPECT_NE(later.signature, signed_body.signature);
}

TEST(ProductPages, SiteLanguages)
{
    // Names are matched whole and with case: ptBr gives pt, but pt and PTBR fall back to en.
    // zhHant gets en, not zh.
    std::vector<std::pair<std::string, std::string>> const cases {
        { "ja", "ja" }, { "de", "de" }, { "fr", "fr" }, { "es", "es" }, { "ko", "ko" }, { "hi", "hi" },
        { "ptBr", "pt" }, { "zhHans", "zh" }, { "zhHant", "en" }, { "PTBR", "en" }, { "pt", "en" },
        { "", "en" }, { "en", "en" }, { "it", "en" }, { "nl", "en" }, { "JA", "en" },
    };
    for (auto const& [language, code] : cases)
        EXPECT_EQ(site_language_code(language), code) << language;
}

TEST(Editions, RegistryOutputLines)
{
    pavix::files::testing::TempFolder root;
    std::filesystem::create_directories(root.path / "installed");
    std::string folder = (root.path / "installed").string();
    struct Case {
        std::string output;
        std::optional<std::string> found;
    };
    // Trailing blanks and CRLF ends are cut off in the first row. REG_EXPAND_SZ is refused
    // although the folder exists. In the third row the missing folder is passed over and the next
    // REG_SZ line is taken, whatever its value is called.
    std::vector<Case> const cases {
        { "\r\nHKEY_CURRENT_USER\\Software\\Pavix\\Pavix\r\n    InstallDir    REG_SZ    " + folder + "  \r\n\r\n", folder },
        { "    InstallDir    REG_EXPAND_SZ    " + folder + "\n", std::nullopt },
        { "    InstallDir    REG_SZ    " + folder + "/missing\n    Other    REG_SZ    " + folder + "\n", folder },
        { "    InstallDir    REG_SZ\n", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        auto found = install_folder_from_registry_output(c.output);
        EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, c.found) << c.output;
    }
}
