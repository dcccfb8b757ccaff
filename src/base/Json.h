#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavix {

// Where reading stopped: line counted from 1, column = bytes of that line read
// up to and including the fault (0 when none). Line 0 means "no place".
struct JsonPosition {
    uint32_t line { 0 };
    uint32_t column { 0 };
};

// A reading error: the reader's message and its place. `text()` is the form
// the page sees ("expected value at line 1 column 1").
struct JsonError {
    std::string message;
    JsonPosition position;

    std::string text() const;
};

// One JSON value. Numbers keep the kind they were written in (a non-negative
// integer, a negative integer or a floating-point number); objects keep their
// members in written order, repeated keys included, so record readers can
// refuse them. Destruction and writing are iterative, so values of any depth
// are safe.
class Json {
public:
    enum class Kind : uint8_t { Null, Bool, PosInt, NegInt, Float, String, Array, Object };
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;

    Json() = default;
    Json(std::nullptr_t) { }
    Json(bool value)
        : m_kind(Kind::Bool)
    {
        m_number.b = value;
    }
    Json(int value) { set_signed(value); }
    Json(long value) { set_signed(value); }
    Json(long long value) { set_signed(value); }
    Json(unsigned value) { set_unsigned(value); }
    Json(unsigned long value) { set_unsigned(value); }
    Json(unsigned long long value) { set_unsigned(value); }
    Json(double value)
        : m_kind(Kind::Float)
    {
        m_number.f = value;
    }
    Json(std::string value)
        : m_kind(Kind::String)
        , m_string(std::move(value))
    {
    }
    Json(std::string_view value)
        : Json(std::string(value))
    {
    }
    Json(char const* value)
        : Json(std::string(value))
    {
    }
    Json(Array items)
        : m_kind(Kind::Array)
        , m_array(std::move(items))
    {
    }
    Json(Object members)
        : m_kind(Kind::Object)
        , m_object(std::move(members))
    {
    }

    static Json array() { return Json(Array {}); }
    static Json object() { return Json(Object {}); }
    static Json negative_integer(int64_t value);

    Json(Json const&);
    Json(Json&&) noexcept;
    Json& operator=(Json const&);
    Json& operator=(Json&&) noexcept;
    ~Json();

    Kind kind() const { return m_kind; }
    bool is_null() const { return m_kind == Kind::Null; }
    bool is_bool() const { return m_kind == Kind::Bool; }
    bool is_integer() const { return m_kind == Kind::PosInt || m_kind == Kind::NegInt; }
    bool is_number() const { return is_integer() || m_kind == Kind::Float; }
    bool is_string() const { return m_kind == Kind::String; }
    bool is_array() const { return m_kind == Kind::Array; }
    bool is_object() const { return m_kind == Kind::Object; }

    bool as_bool() const { return m_number.b; }
    uint64_t as_u64() const { return m_number.u; }
    int64_t as_i64() const { return m_number.i; }
    // Any number as a double (integers converted).
    double as_double() const;
    std::string const& as_string() const { return m_string; }
    std::string& as_string() { return m_string; }
    Array const& as_array() const { return m_array; }
    Array& as_array() { return m_array; }
    Object const& as_object() const { return m_object; }
    Object& as_object() { return m_object; }

    // First member with that key, or nullptr (also for non-objects).
    Json const* get(std::string_view key) const;

    // Appends a member in call order (writers control key order this way); a
    // key already there keeps its place and takes the value.
    Json& set(std::string key, Json value);
    // Appends a member whose key is known to be new (copied from a map), in
    // constant time.
    Json& append(std::string key, Json value);
    Json& push(Json value);

    // Where the value ended in the text it was read from (line 0 for built values).
    JsonPosition end_position() const { return m_end; }
    void set_end_position(JsonPosition position) { m_end = position; }

    // Compact text: no blanks, members in stored order, floats in shortest form.
    std::string dump() const;
    void dump_to(std::string& out) const;

private:
    void set_signed(long long value);
    void set_unsigned(unsigned long long value);
    void release_children() noexcept;

    Kind m_kind { Kind::Null };
    union {
        bool b;
        uint64_t u;
        int64_t i;
        double f;
    } m_number { .u = 0 };
    JsonPosition m_end {};
    std::string m_string;
    Array m_array;
    Object m_object;
};

struct JsonParseOptions {
    // Nesting limit; the container that reaches it fails with
    // "recursion limit exceeded". 0 means no limit.
    size_t max_depth { 128 };
};

Result<Json, JsonError> json_parse(std::string_view text, JsonParseOptions options = {});

// How a value is named in type errors: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string json_unexpected(Json const& value);

// Decoder detail texts.
std::string json_invalid_type(Json const& found, std::string_view expected);
std::string json_invalid_value(Json const& found, std::string_view expected);

// Number texts: the shortest form that reads back to the same double, as
// written into JSON ("1.0", "1e21", "1.5e-7") and as shown in messages
// ("1.5", "100.0", "0.0000001").
std::string json_format_float(double value);
std::string display_float(double value);

// Appends `text` as a JSON string literal.
void json_write_string(std::string& out, std::string_view text);
std::string json_quote(std::string_view text);

// `text` escaped the way messages quote a string between double quotes.
std::string debug_quote(std::string_view text);

}
