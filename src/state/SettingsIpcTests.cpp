// Shared editor settings and installed font families, through pavix-ipc.
#include "StateTestSupport.h"

#include <chrono>

using namespace pavix;
using namespace pavix::state_testing;

namespace {

Json write_args(std::string const& channel, std::string const& settings, Json legacy = Json())
{
    Json args = Json::object();
    args.set("sourceChannel", channel);
    args.set("settings", json(settings));
    // Null stands for leaving the key out.
    if (!legacy.is_null())
        args.set("legacyCompatible", std::move(legacy));
    return args;
}

Json read_args(std::string const& channel)
{
    Json args = Json::object();
    args.set("sourceChannel", channel);
    return args;
}

// Uses the system clock because the stamp under test is wall-clock time in milliseconds since the
// epoch; a steady clock could not be compared with it.
uint64_t now_ms()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}

// Writes through each spelling of the channel and checks the reply, the file and a later read
// against one another. Only the exact text "store" selects the store channel; a capital letter or
// a space beside it ends up in the web file.
TEST(SharedSettingsIpc, WritesKeepTheSharedKeysOfTheChosenChannel)
{
    StateHome home;
    auto client = home.client();
    struct Case {
        std::string channel;
        std::string written;
    } const cases[] = {
        { "store", "store" },
        { "Store", "web" },
        { " store", "web" },
        { "store ", "web" },
        { "", "web" },
        { "web", "web" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE("channel '" + c.channel + "'");
        uint64_t before = now_ms();
        // editor.lspSettings is not on the shared list, so it must be missing from the reply
        // although the write succeeds.
        auto reply = ok(client, "write_shared_editor_settings",
            write_args(c.channel, R"({"editor.language":"de","editor.lspSettings":"{}","editor.snippets":"[1]"})"));
        uint64_t after = now_ms();
        EXPECT_EQ(reply.get("sourceChannel")->as_string(), c.written);
        EXPECT_GE(reply.get("updatedAtMs")->as_u64(), before);
        EXPECT_LE(reply.get("updatedAtMs")->as_u64(), after);
        // Only the length is compared, 48 bytes on both sides, so the order of the keys is left
        // open. The next two checks pin the values, and the length leaves no room for a third key.
        EXPECT_EQ(reply.get("settings")->dump().size(), std::string(R"({"editor.language":"de","editor.snippets":"[1]"})").size());
        EXPECT_EQ(reply.get("settings")->get("editor.language")->as_string(), "de");
        EXPECT_EQ(reply.get("settings")->get("editor.snippets")->as_string(), "[1]");
        fs::path file = home.shared() / ("shared-settings-" + c.written + "-v1.json");
        // The file holds the same JSON as the reply plus the newline that replace_file_atomically
        // adds.
        EXPECT_EQ(read_bytes(file), reply.dump() + "\n");
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_EQ(ok(client, "read_shared_editor_settings", read_args(c.channel)).dump(), reply.dump());
    }
    // None of the writes above passed legacyCompatible, so the legacy file must not have appeared.
    EXPECT_FALSE(fs::exists(home.shared() / "shared-settings-v1.json"));

    // No shared key: an empty map is written all the same.
    EXPECT_EQ(ok(client, "write_shared_editor_settings", write_args("web", R"({"other":"1"})")).get("settings")->dump(), "{}");
}

TEST(SharedSettingsIpc, TheLegacyFileOnlyWhenAskedFor)
{
    StateHome home;
    auto client = home.client();
    // A flag of false and a flag left out must act alike; the explicit null after the loop is the
    // third way of not asking.
    for (Json legacy : { Json(false), Json() }) {
        ok(client, "write_shared_editor_settings", write_args("web", R"({"editor.language":"fr"})", legacy));
        EXPECT_FALSE(fs::exists(home.shared() / "shared-settings-v1.json"));
    }
    auto written = client.call("write_shared_editor_settings", json(R"({"sourceChannel":"web","settings":{},"legacyCompatible":null})"));
    EXPECT_TRUE(written.ok);
    EXPECT_FALSE(fs::exists(home.shared() / "shared-settings-v1.json"));

    // With the flag set, one record goes to both files, so their bytes are equal, stamp included.
    auto reply = ok(client, "write_shared_editor_settings", write_args("store", R"({"editor.syntaxTheme":"dark"})", Json(true)));
    EXPECT_EQ(read_bytes(home.shared() / "shared-settings-v1.json"), reply.dump() + "\n");
    EXPECT_EQ(read_bytes(home.shared() / "shared-settings-store-v1.json"), reply.dump() + "\n");
}

TEST(SharedSettingsIpc, ReadsFallBackToTheLegacyFileOfTheSameChannel)
{
    StateHome home;
    auto client = home.client();
    fs::path web = home.shared() / "shared-settings-web-v1.json";
    fs::path store = home.shared() / "shared-settings-store-v1.json";
    fs::path legacy = home.shared() / "shared-settings-v1.json";
    // The key "beyond" is not a shared one. It must survive in the reply, because keys are
    // filtered when settings are written and not when they are read.
    std::string legacy_web = R"({"sourceChannel":"web","updatedAtMs":5,"settings":{"beyond":"kept","editor.language":"it"}})";
    write_bytes(legacy, legacy_web);

    struct Case {
        fs::path file;
        std::string content;
        std::string channel;
        std::string reply;
    } const cases[] = {
        // Unreadable or empty channel files fall back to the legacy file.
        { web, "{}", "web", legacy_web },
        { web, R"({"sourceChannel":"web","settings":{"editor.language":1}})", "web", legacy_web },
        { web, R"({"sourceChannel":"web","updatedAtMs":-1})", "web", legacy_web },
        { web, R"({"sourceChannel":"web","updatedAtMs":1.5})", "web", legacy_web },
        { web, R"({"sourceChannel":"web","updatedAtMs":null})", "web", legacy_web },
        { web, R"({"sourceChannel":"web","sourceChannel":"web"})", "web", legacy_web },
        // A readable channel file of the channel wins, unfiltered.
        { web, R"({"sourceChannel":"web","updatedAtMs":9,"settings":{"x":"y"}})", "web", R"({"sourceChannel":"web","updatedAtMs":9,"settings":{"x":"y"}})" },
        // A file of the other channel is never replied.
        { store, R"({"sourceChannel":"web","updatedAtMs":1})", "store", "null" },
    };
    // The cases run in order over the same files: each web case overwrites the one before, and the
    // legacy file stays as written above. In the store case both files name the web channel, so
    // nothing is left to reply.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.content);
        write_bytes(c.file, c.content);
        EXPECT_EQ(ok(client, "read_shared_editor_settings", read_args(c.channel)).dump(), c.reply);
    }
    // The store file still names the web channel and is passed over, which lets the legacy file
    // answer now that it names the store. Its missing settings come back as an empty map.
    write_bytes(legacy, R"({"sourceChannel":"store","updatedAtMs":2})");
    EXPECT_EQ(ok(client, "read_shared_editor_settings", read_args("store")).dump(), R"({"sourceChannel":"store","updatedAtMs":2,"settings":{}})");
    // Without a web file only the legacy file remains, and it belongs to the store, so a web read
    // must give null.
    fs::remove(web);
    EXPECT_TRUE(ok(client, "read_shared_editor_settings", read_args("web")).is_null());
}

// Pins the exact error texts for a value of the wrong type inside a map, a wrong type for an
// optional flag and a missing required key. The last check shows that the refused calls left no
// file behind.
TEST(SharedSettingsIpc, ArgumentsThatDoNotDecode)
{
    StateHome home;
    auto client = home.client();
    EXPECT_EQ(client.call("write_shared_editor_settings", json(R"({"sourceChannel":"web","settings":{"editor.language":1}})")).error(),
        "invalid args `settings` for command `write_shared_editor_settings`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(client.call("write_shared_editor_settings", json(R"({"sourceChannel":"web","settings":{},"legacyCompatible":"yes"})")).error(),
        "invalid args `legacyCompatible` for command `write_shared_editor_settings`: invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(client.call("read_shared_editor_settings", json("{}")).error(),
        "invalid args `sourceChannel` for command `read_shared_editor_settings`: command read_shared_editor_settings missing required key sourceChannel");
    EXPECT_TRUE(entry_names(home.shared()).empty());
}

namespace {

// Font tables store numbers with the high byte first, whatever the machine's own order: 0x0409
// becomes the bytes 04 09.
void put_u16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

// Overwrites four bytes in place, high byte first, so at + 3 must lie inside the string. A value
// of 300 is stored as 00 00 01 2c.
void set_u32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A copy of a TrueType font whose naming table gives the family in English
// and in Japanese: a new table appended and the directory pointed at it.
std::string font_with_family_names(std::string font)
{
    struct Name {
        uint16_t language;
        uint16_t id;
        std::u16string text;
    };
    // Kept in ascending order of language and then id, the order in which the format wants its
    // records. A new name has to be put in its sorted place.
    std::vector<Name> const names {
        { 0x409, 1, u"Pavix Test" },
        { 0x409, 2, u"Regular" },
        { 0x409, 4, u"Pavix Test Regular" },
        { 0x409, 6, u"PavixTest-Regular" },
        { 0x411, 1, u"\u30d1\u30f4\u30a3\u30c3\u30af\u30b9" },
    };
    std::string table;
    std::string strings;
    put_u16(table, 0);
    put_u16(table, static_cast<uint16_t>(names.size()));
    // Where the strings begin, counted from the start of the table: 6 bytes of header and 12 for
    // each record, so 6 + 12 * 5 = 66 for these five names.
    put_u16(table, static_cast<uint16_t>(6 + 12 * names.size()));
    for (auto const& name : names) {
        put_u16(table, 3);
        put_u16(table, 1);
        put_u16(table, name.language);
        put_u16(table, name.id);
        // Length and offset are in bytes, two for each UTF-16 unit. "Pavix Test" has 10 units and
        // takes 20 bytes at offset 0, so "Regular" starts at offset 20.
        put_u16(table, static_cast<uint16_t>(name.text.size() * 2));
        put_u16(table, static_cast<uint16_t>(strings.size()));
        for (char16_t unit : name.text)
            put_u16(strings, unit);
    }
    table += strings;

    // Tables in a font file start at multiples of four, so a font of 10 bytes would be padded to
    // 12 before the table is added.
    while (font.size() % 4)
        font.push_back('\0');
    // The number of tables sits in bytes 4 and 5. The casts to unsigned char keep a byte above
    // 0x7f from being widened as a negative number.
    uint16_t tables = static_cast<uint16_t>((static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]));
    for (size_t i = 0; i < tables; ++i) {
        // The directory follows a 12-byte header with 16 bytes for each table, so the third entry
        // starts at 12 + 16 * 2 = 44. Within an entry the tag comes first, the offset at 8 and the
        // length at 12.
        size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "name") == 0) {
            // The padded size is exactly where the return statement puts the new table. The old
            // naming table stays in the file, but the directory no longer points to it.
            set_u32(font, record + 8, static_cast<uint32_t>(font.size()));
            set_u32(font, record + 12, static_cast<uint32_t>(table.size()));
        }
    }
    return font + table;
}

// Names a single font folder and a cache folder of its own, so that the result depends on the
// fonts the test has put there and not on those of the machine.
std::string font_configuration(fs::path const& fonts, fs::path const& cache)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" + fonts.string() + "</dir><cachedir>"
        + cache.string() + "</cachedir></fontconfig>\n";
}

}

// Regular and bold faces of one family must give a single entry, files in a subfolder and with an
// upper-case extension must be found, and a broken file must not spoil the list. The font made
// above adds both its English and its Japanese family name. Needs the DejaVu fonts installed at
// the path below.
TEST(FontFamiliesIpc, FamiliesOfTrueTypeAndOpenTypeFacesSortedAndWithoutRepeats)
{
    StateHome home;
    fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
    fs::path fonts = home.root.path / "fonts";
    fs::create_directories(fonts / "more");
    fs::copy_file(dejavu / "DejaVuSans.ttf", fonts / "sans.ttf");
    fs::copy_file(dejavu / "DejaVuSans-Bold.ttf", fonts / "more/sans-bold.ttf");
    fs::copy_file(dejavu / "DejaVuSerif.ttf", fonts / "serif.TTF");
    // Read by the database, but not a face format that is taken.
    fs::copy_file(dejavu / "DejaVuSansMono.ttf", fonts / "mono.pfb");
    write_bytes(fonts / "more/named.otf", font_with_family_names(read_bytes(dejavu / "DejaVuSans.ttf")));
    write_bytes(fonts / "broken.ttf", "not a font");
    write_bytes(home.root / "fonts.conf", font_configuration(fonts, home.root.path / "font-cache"));

    auto client = home.client({ { "FONTCONFIG_FILE", home.root / "fonts.conf" } });
    // The escaped bytes are the Japanese family name in UTF-8. They are greater than any ASCII
    // letter, so that name sorts last.
    EXPECT_EQ(ok(client, "installed_font_families").dump(),
        "[\"DejaVu Sans\",\"DejaVu Serif\",\"Pavix Test\",\"\xe3\x83\x91\xe3\x83\xb4\xe3\x82\xa3\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9\"]");

    fs::create_directories(home.root.path / "empty");
    write_bytes(home.root / "empty.conf", font_configuration(home.root.path / "empty", home.root.path / "font-cache"));
    // A second client is needed because the configuration file is passed in the client's
    // environment. No fonts at all must give an empty list and not an error.
    auto bare = home.client({ { "FONTCONFIG_FILE", home.root / "empty.conf" } });
    EXPECT_EQ(ok(bare, "installed_font_families").dump(), "[]");
}
