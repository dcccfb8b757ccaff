/*
 * Checks the JSON parser, the writer and the value type against exact texts, so a changed word,
 * column or float format fails here. Most tests parse a literal and then compare its kind, its
 * place or its dumped form. ASSERT guards stand before the parsed value is used, because reading
 * the value of a failed result would throw.
 */
#include <base/Json.h>

#include <gtest/gtest.h>

using namespace pavix;

namespace {

// An input that parses although it should fail comes back as "(parsed) " and its dump, so the
// mismatch shows what was read instead of throwing on the absent error.
std::string parse_error(std::string_view text, JsonParseOptions options = {})
{
    auto result = json_parse(text, options);
    if (result.has_value())
        return "(parsed) " + result.value().dump();
    return result.error().text();
}

}

TEST(Json, SyntaxErrorsCarryMessageLineAndColumn)
{
    struct Case {
        char const* input;
        char const* text;
    } const cases[] = {
        { "", "EOF while parsing a value at line 1 column 0" },
        { "   ", "EOF while parsing a value at line 1 column 3" },
        { "x", "expected value at line 1 column 1" },
        { "1 2", "trailing characters at line 1 column 3" },
        { "[1,]", "trailing comma at line 1 column 4" },
        { "{\"a\":1,}", "trailing comma at line 1 column 8" },
        { "[1 2]", "expected `,` or `]` at line 1 column 4" },
        { "{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8" },
        { "{\"a\" 1}", "expected `:` at line 1 column 6" },
        { "{1:2}", "key must be a string at line 1 column 2" },
        { "[", "EOF while parsing a list at line 1 column 1" },
        { "{", "EOF while parsing an object at line 1 column 1" },
        { "{\"a\":", "EOF while parsing a value at line 1 column 5" },
        { "\"abc", "EOF while parsing a string at line 1 column 4" },
        { "\"a\\x\"", "invalid escape at line 1 column 4" },
        { "\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0" },
        { "tru", "EOF while parsing a value at line 1 column 3" },
        { "trux", "expected ident at line 1 column 4" },
        { "01", "invalid number at line 1 column 2" },
        { "1.", "EOF while parsing a value at line 1 column 2" },
        { "1.x", "invalid number at line 1 column 3" },
        { "-", "EOF while parsing a value at line 1 column 1" },
        { "1e400", "number out of range at line 1 column 5" },
        { "\"\\ud800\"", "unexpected end of hex escape at line 1 column 8" },
        { "\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7" },
        { "\"\xff\"", "invalid unicode code point at line 1 column 3" },
        { "{\n  \"a\": 1,\n  x", "key must be a string at line 3 column 3" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_error(c.input), c.text) << "input: " << c.input;
}

TEST(Json, DepthLimitReportsRecursionAtTheContainerThatReachesIt)
{
    // The default limit is 128, and reaching it already fails: 127 brackets pass, while the 128th
    // is refused at its own column.
    std::string deep_ok(127, '[');
    deep_ok += std::string(127, ']');
    EXPECT_TRUE(json_parse(deep_ok).has_value());

    std::string too_deep(128, '[');
    too_deep += std::string(128, ']');
    EXPECT_EQ(parse_error(too_deep), "recursion limit exceeded at line 1 column 128");

    // Without a limit, even a very deep value reads and is released without
    // exhausting the stack.
    std::string very_deep(200000, '[');
    very_deep += std::string(200000, ']');
    // A max_depth of 0 switches the limit off.
    auto parsed = json_parse(very_deep, { 0 });
    ASSERT_TRUE(parsed.has_value());
    // The input has no blanks, so the compact dump must be just as long, 400000 bytes. The value
    // is released when the test ends.
    EXPECT_EQ(parsed.value().dump().size(), very_deep.size());
}

// The kind follows the spelling, not the amount: 2.0 and 1e2 stay floats. 18446744073709551615 is
// the largest unsigned 64-bit integer, so one more becomes a float. -0 is a float too, since an
// integer cannot keep its sign. The message form spells out 1e-7 without an exponent.
TEST(Json, NumbersKeepTheirWrittenKind)
{
    struct Case {
        char const* input;
        Json::Kind kind;
        char const* unexpected;
    } const cases[] = {
        { "5", Json::Kind::PosInt, "integer `5`" },
        { "18446744073709551615", Json::Kind::PosInt, "integer `18446744073709551615`" },
        { "18446744073709551616", Json::Kind::Float, "floating point `18446744073709552000.0`" },
        { "-9223372036854775808", Json::Kind::NegInt, "integer `-9223372036854775808`" },
        { "-1", Json::Kind::NegInt, "integer `-1`" },
        { "-0", Json::Kind::Float, "floating point `-0.0`" },
        { "1.5", Json::Kind::Float, "floating point `1.5`" },
        { "2.0", Json::Kind::Float, "floating point `2.0`" },
        { "1e2", Json::Kind::Float, "floating point `100.0`" },
        { "1e-7", Json::Kind::Float, "floating point `0.0000001`" },
        { "true", Json::Kind::Bool, "boolean `true`" },
        { "null", Json::Kind::Null, "null" },
        { "\"a\\\"b\\n\"", Json::Kind::String, "string \"a\\\"b\\n\"" },
        { "[]", Json::Kind::Array, "sequence" },
        { "{}", Json::Kind::Object, "map" },
    };
    for (auto const& c : cases) {
        auto parsed = json_parse(c.input);
        ASSERT_TRUE(parsed.has_value()) << c.input;
        EXPECT_EQ(parsed.value().kind(), c.kind) << c.input;
        EXPECT_EQ(json_unexpected(parsed.value()), c.unexpected) << c.input;
    }
}

TEST(Json, WritesCompactTextInStoredOrder)
{
    // Both "b" members must survive in their places. The slash and the é are written as they are;
    // the control character, quote and backslash are escaped.
    auto parsed = json_parse(R"( { "b" : [1, -2, 1.5, 1e21, 0.1, 1e-7, 100.0], "a" : "x\u0001\"\\/é", "b": null } )");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value().dump(), R"({"b":[1,-2,1.5,1e21,0.1,1e-7,100.0],"a":"x\u0001\"\\/é","b":null})");

    // These rows pin where the writer changes to exponents: 1e15 is still written out but 1e16 is
    // not, and 0.00001 is but 1e-6 is not. Whole numbers keep ".0", so they read back as floats.
    struct Case {
        double value;
        char const* text;
    } const floats[] = {
        { 0.0, "0.0" }, { -0.0, "-0.0" }, { 1.0, "1.0" }, { 123.456, "123.456" }, { 1e15, "1000000000000000.0" },
        { 1e16, "1e16" }, { 1.5e-7, "1.5e-7" }, { 0.00001, "0.00001" }, { 1e-6, "1e-6" }, { 12345.678e20, "1.2345678e24" },
    };
    for (auto const& c : floats)
        EXPECT_EQ(Json(c.value).dump(), c.text) << c.value;
}

TEST(Json, RoundTripsEscapesAndSurrogatePairs)
{
    auto parsed = json_parse(R"("\ud83d\ude00 \u00e9 \t\b\f\r")");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value().as_string(), "\xF0\x9F\x98\x80 \xC3\xA9 \t\b\f\r");
    EXPECT_EQ(parsed.value().dump(), "\"\xF0\x9F\x98\x80 \xC3\xA9 \\t\\b\\f\\r\"");
}

TEST(Json, ValuesRememberWhereTheyEnded)
{
    auto parsed = json_parse("{\n \"a\": {\"b\": 1}\n}");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value().end_position().line, 3u);
    EXPECT_EQ(parsed.value().end_position().column, 1u);
    auto const* inner = parsed.value().get("a");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->end_position().line, 2u);
    EXPECT_EQ(inner->end_position().column, 14u);
}

// The record reader relies on this: it can refuse a duplicate field in stored text only if the
// parser keeps both members. A lookup by key finds the first.
TEST(Json, RepeatedKeysAreKept)
{
    auto parsed = json_parse(R"({"a":1,"a":2})");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed.value().as_object().size(), 2u);
    EXPECT_EQ(parsed.value().get("a")->as_u64(), 1u);
}

TEST(Json, SettingAKeyAgainReplacesItsValueInPlace)
{
    Json built = Json::object();
    // The second "a" changes the value and even its kind, from float to boolean, but stays ahead
    // of "b".
    built.set("a", Json(1.5)).set("b", Json("x")).set("a", Json(true));
    EXPECT_EQ(built.dump(), R"({"a":true,"b":"x"})");

    // A parsed object with a repeated key is written with the key once.
    Json parsed = json_parse(R"({"a":1,"b":2,"a":3})").release_value();
    // Both old "a" members give way to a single one at the first position, so the 3 is gone as
    // well.
    parsed.set("a", Json(nullptr));
    EXPECT_EQ(parsed.dump(), R"({"a":null,"b":2})");
}

TEST(Json, MovingAChildOverItsParentKeepsTheChild)
{
    Json node = json_parse(R"([[1,[2]],3])").release_value();
    // The source lives inside the array that the assignment replaces. Its contents must be taken
    // out before the old children are released, or the move would read freed memory. The sibling 3
    // goes with the old array.
    node = std::move(node.as_array()[0]);
    EXPECT_EQ(node.dump(), "[1,[2]]");
}
