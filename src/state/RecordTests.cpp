// The one JSON form of the stored records: what is written, and how stored
// files and command arguments are read.
#include <state/SessionRecords.h>
#include <state/SharedSettings.h>
#include <state/StateRecords.h>

#include <cmath>
#include <gtest/gtest.h>

using namespace pavix;

namespace {

// Selects the reader and writer pair that read_back uses for a table row.
enum class Record { AppState, Tab, View, Fingerprint, Manifest, Content, Shared };

// Short names that keep the table rows readable. The source matters to the result: the same input
// can be accepted from one and refused from the other, as with a repeated key.
constexpr auto Text = JsonSource::StoredText;
constexpr auto Arg = JsonSource::Argument;

// Spells a view state as plain text for comparison. The scroll values go through
// json_format_float, so an integer input shows its floating-point form: ["v",1.5,2,3,4] gives
// "id=v top=1.5 left=2.0 start=3 end=4".
std::string view_text(SavedTabViewState const& view)
{
    return "id=" + view.id + " top=" + json_format_float(view.scroll_top) + " left=" + json_format_float(view.scroll_left)
        + " start=" + std::to_string(view.selection_start) + " end=" + std::to_string(view.selection_end);
}

// Turns either result of a read into one string, so success and failure fit the same column of the
// table. The message is used alone, without the place that text() would add for stored files; the
// places have a test of their own.
template<typename T, typename Writer>
std::string outcome(JsonRead<T> read, Writer write)
{
    if (read.is_error())
        return "error: " + read.error().message;
    // Reached after the error check, since the value exists only when the read succeeded.
    return write(read.value());
}

// Reads `input` as a stored file's text or as a command argument (parsed
// with the dispatcher's nesting limit) and writes the record back, or gives
// the failure text without its place.
std::string read_back(Record record, JsonSource source, std::string_view input)
{
    // The limit differs by source: 128 levels for an argument, while 0 lets the 100000 nested
    // arrays of the table through for a stored file.
    auto parsed = json_parse(input, { source == Text ? size_t(0) : size_t(128) });
    // Syntax faults such as a trailing comma end here and get the same "error: " prefix as faults
    // found by the record readers, so a row does not say which stage refused the input.
    if (parsed.is_error())
        return "error: " + parsed.error().message;
    // The parsed value goes to the reader together with its source, because the readers word and
    // judge some faults by it. The fingerprint [12,null,0] fails with "trailing characters" as
    // stored text and with "invalid length 3" as an argument.
    Json const& value = parsed.value();
    auto dump = [](Json const& json) { return json.dump(); };
    switch (record) {
    case Record::AppState:
        return outcome(read_saved_app_state(value, source), [&](auto const& r) { return dump(saved_app_state_to_json(r)); });
    case Record::Tab:
        return outcome(read_saved_tab_state(value, source), [&](auto const& r) { return dump(saved_tab_state_to_json(r)); });
    case Record::View:
        return outcome(read_saved_tab_view_state(value, source), view_text);
    case Record::Fingerprint:
        return outcome(read_file_fingerprint(value, source), [&](auto const& r) { return dump(files::file_fingerprint_to_json(r)); });
    case Record::Manifest:
        return outcome(read_saved_session_manifest(value, source), [&](auto const& r) { return dump(saved_session_manifest_to_json(r)); });
    case Record::Content:
        // This writer takes the two texts themselves. With the flag set the text is passed twice
        // and a differing saved text in the input has no effect. Equal texts come out as the flag
        // even if the input had none: text "a" with savedText "a" is written as text "a" with
        // savedTextIsText true.
        return outcome(read_saved_tab_content(value, source), [&](auto const& r) { return saved_tab_content_to_json(r.text, r.saved_text_is_text ? r.text : r.saved_text); });
    case Record::Shared:
        return outcome(read_shared_editor_settings(value, source), [&](auto const& r) { return dump(shared_editor_settings_to_json(r)); });
    }
    // Each enumerator returns from its own case; this line gives the function a result for a value
    // outside the enumeration.
    return {};
}

// What an empty object reads and writes back as. Optional fields are written as null and not left
// out, and the order of the keys is part of the comparison, since whole strings are compared.
std::string const EMPTY_STATE = R"({"openPaths":[],"activePath":null,"sessionTabs":[],"activeTabId":null,"windowWidth":null,"windowHeight":null,"windowX":null,"windowY":null,"windowMaximized":null,"workspacePath":null,"sidebarWidth":null})";
// The scroll defaults are written as 0.0 and the selection defaults as 0, which tells
// floating-point fields from integer ones. Both texts appear although they are equal, because the
// flag is not set.
std::string const DEFAULT_TAB = R"({"id":"","path":null,"title":"","text":"","savedText":"","lineEnding":"","savedLineEnding":"","encoding":"","savedEncoding":"","lightweightMode":false,"scrollTop":0.0,"scrollLeft":0.0,"selectionStart":0,"selectionEnd":0,"diskFingerprint":null})";
// Differs from DEFAULT_TAB in one place: contentFile stands where text and savedText were, so a
// manifest entry carries no text itself.
std::string const DEFAULT_ENTRY = R"({"id":"","path":null,"title":"","contentFile":"","lineEnding":"","savedLineEnding":"","encoding":"","savedEncoding":"","lightweightMode":false,"scrollTop":0.0,"scrollLeft":0.0,"selectionStart":0,"selectionEnd":0,"diskFingerprint":null})";

// `base` with the written values of some keys replaced.
std::string with(std::string base, std::initializer_list<std::pair<std::string, std::string>> values)
{
    // The replacements are applied one after another to the same string, so a later key is
    // searched for in the result of the earlier ones. A nested value that contains a later key,
    // placed ahead of it, would catch that replacement.
    for (auto const& [key, value] : values) {
        // The quotes and the colon are part of the marker, so "text" does not match inside
        // "savedText".
        std::string marker = "\"" + key + "\":";
        // The key must occur in `base`. If it did not, find would return npos and the sum would
        // wrap to a small offset, replacing the wrong bytes. With several matches the first one is
        // taken.
        auto start = base.find(marker) + marker.size();
        // The old value ends at the first comma or closing bracket outside
        // strings and nested values.
        size_t end = start;
        // Counts the brackets opened inside the old value, so the commas in a value such as [1,2]
        // do not end it.
        int depth = 0;
        bool in_string = false;
        for (; end < base.size(); ++end) {
            char c = base[end];
            if (in_string) {
                // Steps over the escaped character as well, so the quote in \" does not end the
                // string.
                if (c == '\\')
                    ++end;
                else if (c == '"')
                    in_string = false;
                continue;
            }
            if (c == '"')
                in_string = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}') {
                // A closing bracket at depth 0 belongs to the object that holds the key. This is
                // how the last value ends, as with diskFingerprint, which has no comma after it.
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0)
                break;
        }
        // Only the value is exchanged; the comma or bracket at `end` stays. For "title":"", the
        // range covers the two quotes, and putting "T" there gives "title":"T",.
        base.replace(start, end - start, value);
    }
    return base;
}

// One row of the table: `input` is read as `record` from `source`, and the outcome must equal
// `expected`, which is either the record written again or "error: " and the message.
struct Case {
    Record record;
    JsonSource source;
    std::string input;
    std::string expected;
};

}

// Each row makes the full trip from text to record and back to text, so an accepted input also
// proves which defaults were filled in and how each number is written. The `with` calls name just
// the fields that differ from the empty record.
TEST(StateRecords, ReadingRulesAndTheWrittenForm)
{
    // 100000 arrays inside each other, used below as the value of an unknown key. The row passes
    // only if neither parsing nor passing over the value fails at that depth.
    std::string const deep = std::string(100000, '[') + std::string(100000, ']');
    Case const cases[] = {
        // Empty objects take every default; a fingerprint needs its length.
        { Record::AppState, Text, "{}", EMPTY_STATE },
        { Record::Tab, Text, "{}", DEFAULT_TAB },
        { Record::View, Arg, "{}", "id= top=0.0 left=0.0 start=0 end=0" },
        { Record::Fingerprint, Text, "{}", "error: missing field `length`" },
        { Record::Fingerprint, Arg, "{}", "error: missing field `length`" },
        { Record::Fingerprint, Text, R"({"length":12})", R"({"length":12,"modifiedMs":null})" },

        // The array form: defaults for missing trailing values, except in a
        // fingerprint; surplus values fail.
        { Record::Fingerprint, Arg, "[12]", "error: invalid length 1, expected struct FileFingerprint with 2 elements" },
        { Record::Fingerprint, Text, "[]", "error: invalid length 0, expected struct FileFingerprint with 2 elements" },
        { Record::Fingerprint, Arg, "[12,null]", R"({"length":12,"modifiedMs":null})" },
        { Record::Fingerprint, Arg, "[12,null,0]", "error: invalid length 3, expected fewer elements in array" },
        { Record::Fingerprint, Text, "[12,null,0]", "error: trailing characters" },
        { Record::Tab, Arg, R"(["x",null,"T"])", with(DEFAULT_TAB, { { "id", "\"x\"" }, { "title", "\"T\"" } }) },
        { Record::View, Arg, R"(["v",1,2,3,4,5])", "error: invalid length 6, expected fewer elements in array" },
        { Record::View, Arg, R"(["v",1.5,2,3,4])", "id=v top=1.5 left=2.0 start=3 end=4" },
        { Record::Manifest, Text, R"([["/a"]])", R"({"openPaths":["/a"],"activePath":null,"tabs":[],"activeTabId":null})" },
        { Record::Manifest, Text, R"([[],null,[],null,5])", "error: trailing characters" },

        // Integer fields: range and written kind.
        { Record::AppState, Text, R"({"windowWidth":4294967295})", with(EMPTY_STATE, { { "windowWidth", "4294967295" } }) },
        { Record::AppState, Text, R"({"windowWidth":4294967296})", "error: invalid value: integer `4294967296`, expected u32" },
        { Record::AppState, Text, R"({"windowWidth":-1})", "error: invalid value: integer `-1`, expected u32" },
        { Record::AppState, Text, R"({"windowWidth":800.0})", "error: invalid type: floating point `800.0`, expected u32" },
        { Record::AppState, Text, R"({"windowWidth":1e3})", "error: invalid type: floating point `1000.0`, expected u32" },
        { Record::AppState, Text, R"({"windowX":-2147483648})", with(EMPTY_STATE, { { "windowX", "-2147483648" } }) },
        { Record::AppState, Text, R"({"windowX":-2147483649})", "error: invalid value: integer `-2147483649`, expected i32" },
        { Record::AppState, Text, R"({"windowMaximized":1})", "error: invalid type: integer `1`, expected a boolean" },
        { Record::Tab, Arg, R"({"selectionStart":-1})", "error: invalid value: integer `-1`, expected usize" },
        { Record::Tab, Text, R"({"selectionEnd":18446744073709551615})", with(DEFAULT_TAB, { { "selectionEnd", "18446744073709551615" } }) },

        // Floating-point fields take integers; null is no number.
        { Record::Tab, Text, R"({"scrollTop":12,"scrollLeft":-0.25})", with(DEFAULT_TAB, { { "scrollTop", "12.0" }, { "scrollLeft", "-0.25" } }) },
        { Record::Tab, Text, R"({"scrollTop":1e16,"scrollLeft":2.5e-7})", with(DEFAULT_TAB, { { "scrollTop", "1e16" }, { "scrollLeft", "2.5e-7" } }) },
        { Record::Tab, Text, R"({"scrollTop":null})", "error: invalid type: null, expected f64" },

        // Texts and optional texts.
        { Record::Tab, Text, R"({"path":""})", with(DEFAULT_TAB, { { "path", "\"\"" } }) },
        { Record::Tab, Text, R"({"title":null})", "error: invalid type: null, expected a string" },
        { Record::Tab, Arg, R"("x")", "error: invalid type: string \"x\", expected struct SavedTabState" },
        { Record::Tab, Text, "{\"text\":\"q\\\"b\\\\n\\n\\t\\u0001\x7f\xc3\xa9/\"}",
            with(DEFAULT_TAB, { { "text", "\"q\\\"b\\\\n\\n\\t\\u0001\x7f\xc3\xa9/\"" } }) },

        // Keys: matched exactly after unescaping; others passed over at any
        // depth but still well-formed.
        { Record::Tab, Text, R"({"Title":"x"})", DEFAULT_TAB },
        { Record::Tab, Text, R"({"t\u0069tle":"x"})", with(DEFAULT_TAB, { { "title", "\"x\"" } }) },
        { Record::Tab, Text, R"({"extra":[{"a":[1,{"b":null}]}],"id":"k"})", with(DEFAULT_TAB, { { "id", "\"k\"" } }) },
        { Record::Tab, Text, R"({"extra":[1,],"id":"k"})", "error: trailing comma" },
        { Record::AppState, Text, "{\"x\":" + deep + "}", EMPTY_STATE },

        // A repeated key fails a stored file; in an argument the last counts.
        { Record::AppState, Text, R"({"windowWidth":700,"windowWidth":800})", "error: duplicate field `windowWidth`" },
        { Record::Tab, Arg, R"({"id":"a","id":"b"})", with(DEFAULT_TAB, { { "id", "\"b\"" } }) },
        // Of several faults: the first in the text, the smallest key in an argument.
        { Record::Tab, Text, R"({"title":5,"id":true})", "error: invalid type: integer `5`, expected a string" },
        { Record::Tab, Arg, R"({"title":5,"id":true})", "error: invalid type: boolean `true`, expected a string" },

        // One bad nested value fails the whole record.
        { Record::AppState, Text, R"({"sessionTabs":[{},5]})", "error: invalid type: integer `5`, expected struct SavedTabState" },
        { Record::AppState, Text, R"({"sessionTabs":null})", "error: invalid type: null, expected a sequence" },
        { Record::AppState, Text, R"({"sessionTabs":[{"diskFingerprint":{"modifiedMs":1}}]})", "error: missing field `length`" },

        // The whole text: white space around it only, strict JSON.
        { Record::AppState, Text, " {} \n\t\r\n", EMPTY_STATE },
        { Record::AppState, Text, "{}x", "error: trailing characters" },
        { Record::AppState, Text, "\xef\xbb\xbf{}", "error: expected value" },
        { Record::AppState, Text, "{/*c*/}", "error: key must be a string" },

        // Manifest and content records.
        { Record::Manifest, Text, "{}", R"({"openPaths":[],"activePath":null,"tabs":[],"activeTabId":null})" },
        { Record::Manifest, Text, R"({"tabs":[{"id":"a"},{"selectionEnd":-1}]})", "error: invalid value: integer `-1`, expected usize" },
        { Record::Manifest, Text, R"({"tabs":[{"id":"a"},{"selectionEnd":2.5}]})", "error: invalid type: floating point `2.5`, expected usize" },
        { Record::Manifest, Text, R"({"tabs":[{"id":"a"},{"selectionEnd":null}]})", "error: invalid type: null, expected usize" },
        { Record::Manifest, Text, R"({"tabs":[],"tabs":[]})", "error: duplicate field `tabs`" },
        { Record::Manifest, Text, R"({"tabs":[{"id":"a","id":"a"}]})", "error: duplicate field `id`" },
        { Record::Manifest, Text, R"({"tabs":[{"scrollTop":120,"Title":"x","path":null,"text":"t","savedText":"s"}]})",
            "{\"openPaths\":[],\"activePath\":null,\"tabs\":[" + with(DEFAULT_ENTRY, { { "scrollTop", "120.0" } }) + "],\"activeTabId\":null}" },
        { Record::Manifest, Text, R"({"tabs":[{"title":null}]})", "error: invalid type: null, expected a string" },
        { Record::Manifest, Text, R"({"openPaths":null})", "error: invalid type: null, expected a sequence" },
        { Record::Manifest, Text, R"(5)", "error: invalid type: integer `5`, expected struct SavedSessionManifest" },
        { Record::Content, Text, R"({"text":"a","id":"x"})", R"({"text":"a","savedText":""})" },
        { Record::Content, Text, "{\"text\":\"a\"}\n", R"({"text":"a","savedText":""})" },
        { Record::Content, Text, R"({"text":"a"}{})", "error: trailing characters" },
        // A saved text equal to the text is held once, by the flag; the older form with both still reads.
        { Record::Content, Text, R"({"text":"a","savedTextIsText":true})", R"({"text":"a","savedTextIsText":true})" },
        { Record::Content, Text, R"({"text":"a","savedText":"a"})", R"({"text":"a","savedTextIsText":true})" },
        { Record::Content, Text, R"({"text":"a","savedText":"b","savedTextIsText":false})", R"({"text":"a","savedText":"b"})" },
        { Record::Content, Text, R"({"text":"a","savedText":"b","savedTextIsText":true})", R"({"text":"a","savedTextIsText":true})" },
        { Record::Content, Text, R"({"text":"a","savedTextIsText":1})", "error: invalid type: integer `1`, expected a boolean" },

        // Shared settings: a map of texts in which the last repeated key wins.
        { Record::Shared, Text, "{}", R"({"sourceChannel":"","updatedAtMs":0,"settings":{}})" },
        { Record::Shared, Text, R"({"sourceChannel":"web","updatedAtMs":7,"settings":{"k":"1","k":"2"}})",
            R"({"sourceChannel":"web","updatedAtMs":7,"settings":{"k":"2"}})" },
        { Record::Shared, Text, R"({"settings":{"k":1}})", "error: invalid type: integer `1`, expected a string" },
        { Record::Shared, Text, R"({"settings":null})", "error: invalid type: null, expected a map" },
        { Record::Shared, Text, R"({"updatedAtMs":-1})", "error: invalid value: integer `-1`, expected u64" },
        { Record::Shared, Text, R"({"updatedAtMs":1.5})", "error: invalid type: floating point `1.5`, expected u64" },
        { Record::Shared, Text, R"({"updatedAtMs":null})", "error: invalid type: null, expected u64" },
        { Record::Shared, Text, R"({"sourceChannel":"a","sourceChannel":"b"})", "error: duplicate field `sourceChannel`" },
        { Record::Shared, Text, R"(["store",3])", R"({"sourceChannel":"store","updatedAtMs":3,"settings":{}})" },
        { Record::Shared, Text, R"([1])", "error: invalid type: integer `1`, expected a string" },
        { Record::Shared, Text, R"([])", R"({"sourceChannel":"","updatedAtMs":0,"settings":{}})" },
    };
    for (auto const& c : cases) {
        // Long inputs are cut to 200 characters in the failure message; the deeply nested row
        // alone has more than 200000.
        SCOPED_TRACE(c.input.size() > 200 ? c.input.substr(0, 200) : c.input);
        EXPECT_EQ(read_back(c.record, c.source, c.input), c.expected);
    }
}

TEST(StateRecords, StoredTextFailuresCarryTheirPlaceAndArgumentsNone)
{
    auto stored = read_saved_app_state_json("{\n  \"windowWidth\": -1\n}");
    ASSERT_TRUE(stored.is_error());
    EXPECT_EQ(stored.error().text(), "invalid value: integer `-1`, expected u32 at line 2 column 19");

    // The inner object opens at column 29 and closes at column 30. A missing field is known only
    // when the object ends, so the closing bracket is the place given.
    auto missing = read_session_manifest_json(R"({"tabs":[{"diskFingerprint":{}}]})");
    ASSERT_TRUE(missing.is_error());
    EXPECT_EQ(missing.error().text(), "missing field `length` at line 1 column 30");

    // An argument reaches the reader as a parsed value, and the full text() holds the bare message
    // with no line or column.
    auto argument = read_saved_tab_state(json_parse(R"({"id":3})").value(), JsonSource::Argument);
    ASSERT_TRUE(argument.is_error());
    EXPECT_EQ(argument.error().text(), "invalid type: integer `3`, expected a string");
}

// Builds the records in code rather than reading them, so the writers are checked apart from the
// readers. Fields that are not set must still be written, with the values of the default strings.
TEST(StateRecords, WritersKeepEveryKeyInOrder)
{
    SavedTabState tab;
    tab.id = "t";
    // JSON has no form for NaN or infinity, so both scroll values are expected as null. A scroll
    // field refuses null, which makes this the one record here that is written but cannot be read
    // again.
    tab.scroll_top = std::nan("");
    tab.scroll_left = INFINITY;
    // The length comes first and the modification time second, as in the written form.
    tab.disk_fingerprint = FileFingerprint { 5, 1700000000000 };
    std::string written = saved_tab_state_to_json(tab).dump();
    EXPECT_EQ(written,
        with(DEFAULT_TAB, { { "id", "\"t\"" }, { "scrollTop", "null" }, { "scrollLeft", "null" }, { "diskFingerprint", R"({"length":5,"modifiedMs":1700000000000})" } }));
    // A value that is not finite does not read back.
    EXPECT_EQ(read_back(Record::Tab, Text, written), "error: invalid type: null, expected f64");

    SavedAppState state;
    state.open_paths = { "/a" };
    state.active_path = "/a";
    // A default tab inside the state must be written exactly as it is alone, which is why
    // DEFAULT_TAB can be placed into the expected text below.
    state.session_tabs = { SavedTabState {} };
    state.window_x = -3;
    state.window_maximized = true;
    state.sidebar_width = 300;
    // The tab is put in before windowX, windowMaximized and sidebarWidth are replaced. That is
    // harmless because a tab has none of these keys, so the first match is still the one of the
    // state.
    EXPECT_EQ(saved_app_state_to_json(state).dump(),
        with(EMPTY_STATE, { { "openPaths", "[\"/a\"]" }, { "activePath", "\"/a\"" }, { "sessionTabs", "[" + DEFAULT_TAB + "]" }, { "windowX", "-3" },
                              { "windowMaximized", "true" }, { "sidebarWidth", "300" } }));

    // The manifest entry is written by its own function, and its key order is checked against
    // DEFAULT_ENTRY.
    SavedTabMetadata entry;
    entry.id = "e";
    entry.content_file = "f.json";
    entry.lightweight_mode = true;
    EXPECT_EQ(saved_tab_metadata_to_json(entry).dump(), with(DEFAULT_ENTRY, { { "id", "\"e\"" }, { "contentFile", "\"f.json\"" }, { "lightweightMode", "true" } }));
}

// Follows the flag through reading, lookup and writing. A saved text sent along with the flag
// gives way to the tab's text.
TEST(StateRecords, ATabWhoseSavedTextIsItsTextCarriesItOnce)
{
    // The two texts differ on purpose: if the flag were not honoured, "ignored" would show up in
    // the lookup.
    auto read = read_saved_tab_state(json_parse(R"({"id":"t","text":"body","savedText":"ignored","savedTextIsText":true})").value(), JsonSource::Argument);
    ASSERT_FALSE(read.is_error());
    EXPECT_TRUE(read.value().saved_text_is_text);
    // Callers get the saved text through this function, which answers with the text when the flag
    // is set, so they need not look at the flag themselves.
    EXPECT_EQ(saved_text_of(read.value()), "body");
    Json written = saved_tab_state_to_json(read.value());
    // The key has to be absent, not empty: get gives a null pointer for a key the object does not
    // hold.
    EXPECT_EQ(written.get("savedText"), nullptr);
    EXPECT_EQ(written.get("savedTextIsText")->dump(), "true");
    EXPECT_EQ(written.get("text")->as_string(), "body");

    // Without the flag both texts are written, as before.
    SavedTabState plain;
    // The texts are equal but the flag is not set, and the tab writer does not compare them. The
    // content record differs here, since its writer turns equal texts into the flag.
    plain.text = "a";
    plain.saved_text = "a";
    EXPECT_EQ(saved_tab_state_to_json(plain).dump(), with(DEFAULT_TAB, { { "text", "\"a\"" }, { "savedText", "\"a\"" } }));
}
