/*
 * Turns text into Json trees and trees into text, and words the messages for values of the wrong
 * type. json_parse runs one Parser, whose parse() keeps open containers on its own stack, takes
 * scalars from helper methods and stamps finished values with their end position. dump_to walks
 * with a similar stack and release_children uses a work list, so deep nesting costs heap memory
 * rather than call stack. Objects are lists of members in order of arrival, and a parsed one may
 * repeat a key: get() finds the first, while set() leaves a single copy.
 */
#include "Json.h"

#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pavix {

std::string JsonError::text() const
{
    if (position.line == 0)
        return message;
    return message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

// ---- value -------------------------------------------------------------------

Json Json::negative_integer(int64_t value)
{
    // Goes through set_signed, so a value of 0 or more passed here still ends up as PosInt.
    Json json;
    json.set_signed(value);
    return json;
}

// Keeps one form for each integer: NegInt holds values below zero and nothing else. Zero and up go
// to PosInt, so 5 has the same kind and the same union member whether it came from a signed or an
// unsigned source.
void Json::set_signed(long long value)
{
    if (value >= 0) {
        m_kind = Kind::PosInt;
        m_number.u = static_cast<uint64_t>(value);
    } else {
        m_kind = Kind::NegInt;
        m_number.i = value;
    }
}

void Json::set_unsigned(unsigned long long value)
{
    m_kind = Kind::PosInt;
    m_number.u = value;
}

// Reads the union member that the kind says was written last. Integers beyond 2^53 may be rounded,
// since a double has 53 bits of precision, and kinds that are not numbers give 0.
double Json::as_double() const
{
    switch (m_kind) {
    case Kind::PosInt:
        return static_cast<double>(m_number.u);
    case Kind::NegInt:
        return static_cast<double>(m_number.i);
    case Kind::Float:
        return m_number.f;
    default:
        return 0;
    }
}

// Copies recurse; they are only made of values the program built or read
// with a depth limit.
Json::Json(Json const& other) = default;
// Builds the full copy before touching this value. If copying throws, the old value is intact, and
// `other` may be a child of this value because it has been copied before the children go.
Json& Json::operator=(Json const& other)
{
    if (this != &other) {
        Json copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Json::Json(Json&& other) noexcept
    : m_kind(other.m_kind)
    , m_number(other.m_number)
    , m_end(other.m_end)
    , m_string(std::move(other.m_string))
    , m_array(std::move(other.m_array))
    , m_object(std::move(other.m_object))
{
    // The moved-from vectors are empty by now, but the kind would still claim a number, string or
    // container. Null keeps the source consistent for later use, and its destructor finds no
    // children to release.
    other.m_kind = Kind::Null;
}

Json& Json::operator=(Json&& other) noexcept
{
    if (this != &other) {
        // `other` may live inside this value (node = std::move(node[0])):
        // take it out before the old children are released.
        Json taken(std::move(other));
        // From here on `other` may already be destroyed, if it was one of the children. The
        // remaining lines therefore read from `taken` alone.
        release_children();
        m_kind = taken.m_kind;
        m_number = taken.m_number;
        m_end = taken.m_end;
        m_string = std::move(taken.m_string);
        m_array = std::move(taken.m_array);
        m_object = std::move(taken.m_object);
        taken.m_kind = Kind::Null;
    }
    return *this;
}

Json::~Json()
{
    release_children();
}

// Tears nested containers down with a work list instead of recursion, so a
// value nested a million deep cannot overflow the stack.
void Json::release_children() noexcept
{
    // Ends the destructor chain. Nodes whose children were taken away come through here again when
    // they are destroyed, and they must return without building another work list.
    if (m_array.empty() && m_object.empty())
        return;
    std::vector<Json> pending;
    // Moves the children out and clears the vectors, which leaves `node` a leaf. For [[1],2] the
    // list first receives [1] and 2; 2 is popped and dies as a leaf, then [1] is popped and hands
    // over its 1 before dying.
    auto take_children = [&pending](Json& node) {
        for (auto& item : node.m_array)
            pending.push_back(std::move(item));
        node.m_array.clear();
        for (auto& member : node.m_object)
            pending.push_back(std::move(member.second));
        node.m_object.clear();
    };
    take_children(*this);
    while (!pending.empty()) {
        // The node has to leave the vector before take_children runs, because the push_back calls
        // in there may reallocate `pending` and would invalidate a reference to its last element.
        Json node = std::move(pending.back());
        pending.pop_back();
        take_children(node);
    }
}

// Searches in order, so the first of several equal keys wins and the cost grows with the number of
// members. A value that is not an object gives nullptr, just as a missing key does. The pointer
// leads into m_object and lasts only until that vector is changed or destroyed.
Json const* Json::get(std::string_view key) const
{
    if (m_kind != Kind::Object)
        return nullptr;
    for (auto const& member : m_object) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

// Works on a value of any kind: one that is not an object is dropped and replaced by an empty
// object first. Arguments are taken by value, so they remain usable even when they were copied
// from inside the value being dropped.
Json& Json::set(std::string key, Json value)
{
    if (m_kind != Kind::Object) {
        *this = Json::object();
    }
    // A key already there keeps its place and takes the new value: writing it
    // twice would make the text unreadable to every reader of stored records.
    auto found = std::find_if(m_object.begin(), m_object.end(), [&](auto const& member) { return member.first == key; });
    if (found == m_object.end()) {
        m_object.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // `key` is still whole at this point, since it is moved only in the branch that returned
    // above. The search for later copies below depends on that.
    found->second = std::move(value);
    // Later copies of the key (a parsed object may hold some) go.
    auto const later = std::remove_if(found + 1, m_object.end(), [&](auto const& member) { return member.first == key; });
    m_object.erase(later, m_object.end());
    return *this;
}

// Adds without looking for the key, so building a large object avoids the search that set() makes
// for each member. A key that is already there ends up in the object twice, and dump() writes
// both.
Json& Json::append(std::string key, Json value)
{
    if (m_kind != Kind::Object)
        *this = Json::object();
    m_object.emplace_back(std::move(key), std::move(value));
    return *this;
}

// A value that is not an array loses its content and becomes an empty array before the item goes
// in, in the same way as set() and append() do for objects.
Json& Json::push(Json value)
{
    if (m_kind != Kind::Array)
        *this = Json::array();
    m_array.push_back(std::move(value));
    return *this;
}

// ---- number texts ------------------------------------------------------------

namespace {

// Shortest round-trip digits of a finite, non-zero |value| and the decimal
// exponent of the last digit (value = digits * 10^exponent).
void shortest_digits(double value, std::string& digits, int& exponent)
{
    char buffer[64];
    // Without a precision argument, to_chars gives the fewest digits that read back as the same
    // double. For 1500 the text is "1.5e+03": the digits become "15", exp10 is 3, and the exponent
    // is 3 - 1 = 2, since 15 * 10^2 = 1500.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    auto e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exp10 = std::atoi(std::string(text.substr(e + 1)).c_str());
    digits.clear();
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }
    // Zeros at the end carry no information once the exponent is counted from the last digit. One
    // digit must stay, because callers read digits[0] and subtract 1 from the length.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // exp10 belongs to the first digit. Each further digit lowers the exponent of the last one by
    // 1.
    exponent = exp10 - static_cast<int>(digits.size() - 1);
}

}

// Writes a float so that it reads back as a float: each finite result has a ".0", a fraction or an
// exponent. JSON has no text for infinity or NaN, so these become null and do not survive a round
// trip.
std::string json_format_float(double value)
{
    if (!std::isfinite(value))
        return "null";
    // Zero is handled apart because shortest_digits expects a non-zero value. The sign is kept, as
    // -0.0 and 0.0 compare equal but are different doubles.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    std::string digits;
    int k = 0;
    shortest_digits(value, digits, k);
    int length = static_cast<int>(digits.size());
    // kk is where the decimal point falls, counted from the start of the digits. 12.5 has digits
    // "125" and k = -1, so kk = 2 puts the point after "12". Zero or less means that the number
    // starts with "0." and -kk further zeros.
    int kk = length + k;
    std::string out = std::signbit(value) ? "-" : "";
    // Whole numbers of up to 16 digits are written out: 1e15 has kk = 16 and gives
    // "1000000000000000.0", while 1e16 has kk = 17 and falls through to the last branch as "1e16".
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        // In exponent form the point stands after the first digit, one place in, so the exponent
        // is kk - 1. Digits "15" with kk = 21 give "1.5e20".
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

// The form used inside messages. It differs from json_format_float in two ways: it never switches
// to an exponent, so 1e20 is written with all its zeros and ".0", and it names NaN and the
// infinities instead of writing null.
std::string display_float(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0)
        return out + "0.0";
    std::string digits;
    int k = 0;
    shortest_digits(value, digits, k);
    int length = static_cast<int>(digits.size());
    int point = length + k;
    if (k >= 0) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (point > 0) {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    }
    return out;
}

// ---- writing -----------------------------------------------------------------

namespace {

// Bytes that a JSON string literal cannot hold as they are.
struct EscapeTable {
    // Indexed by the unsigned byte. 0x7F and bytes from 0x80 up stay false, so UTF-8 sequences are
    // copied as they are.
    bool needs_escape[256] {};
    constexpr EscapeTable()
    {
        for (int c = 0; c < 0x20; ++c)
            needs_escape[c] = true;
        needs_escape[static_cast<unsigned char>('"')] = true;
        needs_escape[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr EscapeTable escape_table;

}

// Appends to `out` instead of returning a string, so dump_to can write a whole tree into one
// buffer. The bytes are not checked for valid UTF-8 here; what is not in the escape table goes out
// unchanged.
void json_write_string(std::string& out, std::string_view text)
{
    static char const hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    auto const* data = reinterpret_cast<unsigned char const*>(text.data());
    size_t size = text.size();
    // `start` marks the first byte not yet written and `i` the one being looked at. For a"b the
    // run "a" is appended, then the escaped quote, and `start` moves on to b.
    size_t start = 0;
    size_t i = 0;
    while (i < size) {
        // Copy long runs that need no escape in one append.
        while (i < size && !escape_table.needs_escape[data[i]])
            ++i;
        out.append(text.data() + start, i - start);
        // The last run has just been appended, so this leaves before data[size] would be read.
        if (i == size)
            break;
        unsigned char c = data[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default: {
            char unicode[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
            out.append(unicode, 6);
        }
        }
        ++i;
        start = i;
    }
    out.push_back('"');
}

std::string json_quote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    json_write_string(out, text);
    return out;
}

namespace {

// Handles the kinds without children. Arrays and objects fall to the default and write nothing,
// because dump_to sends them to its stack instead.
void write_scalar(std::string& out, Json const& value)
{
    switch (value.kind()) {
    case Json::Kind::Null:
        out += "null";
        break;
    case Json::Kind::Bool:
        out += value.as_bool() ? "true" : "false";
        break;
    case Json::Kind::PosInt:
        out += std::to_string(value.as_u64());
        break;
    case Json::Kind::NegInt:
        out += std::to_string(value.as_i64());
        break;
    case Json::Kind::Float:
        out += json_format_float(value.as_double());
        break;
    case Json::Kind::String:
        json_write_string(out, value.as_string());
        break;
    default:
        break;
    }
}

}

// Writes compact JSON without spaces, appending to what `out` already holds. Each frame is an open
// container and the index of its next child. For [1,[2]] the outer frame writes 1 and a comma, a
// second frame opens for [2] and closes at its end, and the outer frame then finds next == count
// and writes its own bracket.
void Json::dump_to(std::string& out) const
{
    struct Frame {
        Json const* node;
        size_t next;
    };
    if (!is_array() && !is_object()) {
        write_scalar(out, *this);
        return;
    }
    std::vector<Frame> stack;
    stack.push_back({ this, 0 });
    out.push_back(is_array() ? '[' : '{');
    while (!stack.empty()) {
        auto& frame = stack.back();
        Json const* node = frame.node;
        size_t count = node->is_array() ? node->m_array.size() : node->m_object.size();
        if (frame.next == count) {
            out.push_back(node->is_array() ? ']' : '}');
            stack.pop_back();
            continue;
        }
        if (frame.next > 0)
            out.push_back(',');
        Json const* child;
        if (node->is_array()) {
            child = &node->m_array[frame.next];
        } else {
            auto const& member = node->m_object[frame.next];
            json_write_string(out, member.first);
            out.push_back(':');
            child = &member.second;
        }
        // Has to come before the push below: push_back may reallocate the stack and leave `frame`
        // dangling. It also makes the parent go on with the following child once this one is
        // closed.
        ++frame.next;
        if (child->is_array() || child->is_object()) {
            out.push_back(child->is_array() ? '[' : '{');
            stack.push_back({ child, 0 });
        } else {
            write_scalar(out, *child);
        }
    }
}

std::string Json::dump() const
{
    std::string out;
    dump_to(out);
    return out;
}

// ---- descriptions ------------------------------------------------------------

std::string debug_quote(std::string_view text)
{
    static char const hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 16)
                    out += hex[c >> 4];
                out += hex[c & 15];
                out += "}";
            } else {
                out.push_back(ch);
            }
        }
    }
    out += "\"";
    return out;
}

// Names the value found, for use after "invalid type: " or "invalid value: ". Scalars show their
// content, as in "integer `5`", while containers show just "sequence" or "map", which keeps the
// message short however large they are.
std::string json_unexpected(Json const& value)
{
    switch (value.kind()) {
    case Json::Kind::Null:
        return "null";
    case Json::Kind::Bool:
        return std::string("boolean `") + (value.as_bool() ? "true" : "false") + "`";
    case Json::Kind::PosInt:
        return "integer `" + std::to_string(value.as_u64()) + "`";
    case Json::Kind::NegInt:
        return "integer `" + std::to_string(value.as_i64()) + "`";
    case Json::Kind::Float:
        return "floating point `" + display_float(value.as_double()) + "`";
    case Json::Kind::String:
        return "string " + debug_quote(value.as_string());
    case Json::Kind::Array:
        return "sequence";
    case Json::Kind::Object:
        return "map";
    }
    return "null";
}

std::string json_invalid_type(Json const& found, std::string_view expected)
{
    return "invalid type: " + json_unexpected(found) + ", expected " + std::string(expected);
}

std::string json_invalid_value(Json const& found, std::string_view expected)
{
    return "invalid value: " + json_unexpected(found) + ", expected " + std::string(expected);
}

// ---- reading -----------------------------------------------------------------

namespace {

constexpr char const* EOF_VALUE = "EOF while parsing a value";
constexpr char const* EOF_LIST = "EOF while parsing a list";
constexpr char const* EOF_OBJECT = "EOF while parsing an object";
constexpr char const* EOF_STRING = "EOF while parsing a string";

// Holds the state of one run. m_index moves forward only and m_remaining_depth is used up along
// the way, so a parser serves a single call of parse(). The text is only viewed and must outlive
// the parser.
class Parser {
public:
    Parser(std::string_view text, JsonParseOptions options)
        : m_text(text)
        , m_remaining_depth(options.max_depth)
        , m_limited(options.max_depth > 0)
    {
    }

    Result<Json, JsonError> parse();

private:
    // A container still being filled. `key` is the member name already read whose value is still
    // to come; arrays leave it empty.
    struct Frame {
        Json container;
        std::string key;
    };

    JsonPosition position_of(size_t index) const
    {
        // Lines are counted incrementally from the last computed place.
        if (index < m_cached_index) {
            m_cached_index = 0;
            m_cached = { 1, 0 };
        }
        for (size_t i = m_cached_index; i < index; ++i) {
            if (m_text[i] == '\n') {
                ++m_cached.line;
                m_cached.column = 0;
            } else {
                ++m_cached.column;
            }
        }
        m_cached_index = index;
        return m_cached;
    }
    // For use when the offending byte has already been consumed: m_index is then just past it, and
    // the column includes it.
    JsonError error(char const* message) const { return { message, position_of(m_index) }; }
    JsonError peek_error(char const* message) const
    {
        // For use when the offending byte has been looked at but not consumed. Adding 1 makes the
        // column include it: in "[1 2]" the 2 is at index 3 and is reported at column 4. At the
        // end of the text there is no such byte, and min() keeps the index within bounds.
        return { message, position_of(std::min(m_text.size(), m_index + 1)) };
    }
    // The cast through unsigned char keeps bytes from 0x80 up positive, so that -1 can only mean
    // the end of the text.
    int peek() const { return m_index < m_text.size() ? static_cast<unsigned char>(m_text[m_index]) : -1; }
    // Returns the next byte that is not whitespace without consuming it, or -1 at the end. Callers
    // advance m_index themselves once they accept the byte, which is what lets them use peek_error
    // when they don't.
    int skip_whitespace()
    {
        while (m_index < m_text.size()) {
            char c = m_text[m_index];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return static_cast<unsigned char>(c);
            ++m_index;
        }
        return -1;
    }

    Result<Json, JsonError> parse_scalar(int first);
    Result<Json, JsonError> parse_ident(char const* rest, Json value);
    Result<Json, JsonError> parse_number();
    Result<std::string, JsonError> parse_string();
    Result<uint16_t, JsonError> parse_hex4();

    std::string_view m_text;
    size_t m_index { 0 };
    size_t m_remaining_depth;
    bool m_limited;
    mutable size_t m_cached_index { 0 };
    mutable JsonPosition m_cached { 1, 0 };
};

// The outer loop reads the start of one value. A container with content is pushed and the loop
// starts again for its first child; a scalar or an empty container lands in `finished`. The inner
// loop then stores `finished` in its parent and breaks out after a comma, when another value is
// due.
Result<Json, JsonError> Parser::parse()
{
    std::vector<Frame> stack;
    Json finished;
    for (;;) {
        // Start of a value.
        int c = skip_whitespace();
        if (c < 0)
            return peek_error(EOF_VALUE);
        bool have_value = false;
        if (c == '[' || c == '{') {
            if (m_limited) {
                // Counts down before testing, so max_depth is one more than the nesting allowed:
                // with 2, "[]" passes (2 to 1) and "[[]]" fails at the second bracket (1 to 0).
                // Each container gives its level back when it closes, so siblings do not add up.
                if (--m_remaining_depth == 0)
                    return peek_error("recursion limit exceeded");
            }
            ++m_index;
            Frame frame { c == '[' ? Json::array() : Json::object(), {} };
            int next = skip_whitespace();
            if (c == '[') {
                if (next == ']') {
                    ++m_index;
                    finished = std::move(frame.container);
                    have_value = true;
                } else if (next < 0) {
                    return peek_error(EOF_LIST);
                } else {
                    stack.push_back(std::move(frame));
                    continue;
                }
            } else {
                if (next == '}') {
                    ++m_index;
                    finished = std::move(frame.container);
                    have_value = true;
                } else if (next < 0) {
                    return peek_error(EOF_OBJECT);
                } else if (next != '"') {
                    return peek_error("key must be a string");
                } else {
                    // parse_string expects to start behind the opening quote. The first key is
                    // read here, before the frame is pushed; later keys are read after their comma
                    // in the inner loop.
                    ++m_index;
                    frame.key = TRY(parse_string());
                    int colon = skip_whitespace();
                    if (colon < 0)
                        return peek_error(EOF_OBJECT);
                    if (colon != ':')
                        return peek_error("expected `:`");
                    ++m_index;
                    stack.push_back(std::move(frame));
                    continue;
                }
            }
            if (have_value) {
                if (m_limited)
                    ++m_remaining_depth;
                // m_index is just past the closing bracket, so the end position covers the whole
                // value, as it does for scalars below.
                finished.set_end_position(position_of(m_index));
            }
        } else {
            finished = TRY(parse_scalar(c));
            finished.set_end_position(position_of(m_index));
        }

        // A value is complete: hand it to its container, closing containers
        // for as long as they end here.
        for (;;) {
            if (stack.empty()) {
                // With no container open the value is the document. Only whitespace may follow it,
                // so "1 2" is refused here.
                if (skip_whitespace() >= 0)
                    return peek_error("trailing characters");
                return finished;
            }
            // This reference holds through the rest of the round, since the stack does not grow in
            // the inner loop. It ends with pop_back, which is why the container is moved into
            // `finished` before that.
            Frame& top = stack.back();
            if (top.container.is_array())
                top.container.as_array().push_back(std::move(finished));
            else
                top.container.as_object().emplace_back(std::move(top.key), std::move(finished));

            int next = skip_whitespace();
            bool is_array = top.container.is_array();
            if (next < 0)
                return peek_error(is_array ? EOF_LIST : EOF_OBJECT);
            if (next == (is_array ? ']' : '}')) {
                ++m_index;
                // The closed container is now the finished value, and the loop goes round again to
                // hand it to its own parent. In "[[1]]" the second bracket is handled this way
                // without going back to the outer loop.
                finished = std::move(top.container);
                stack.pop_back();
                if (m_limited)
                    ++m_remaining_depth;
                finished.set_end_position(position_of(m_index));
                continue;
            }
            if (next != ',')
                return peek_error(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
            ++m_index;
            int after = skip_whitespace();
            // Checked before a value is looked for, so "[1,]" gets its own message instead of
            // "expected value".
            if (after == (is_array ? ']' : '}'))
                return peek_error("trailing comma");
            if (after < 0)
                return peek_error(EOF_VALUE);
            if (!is_array) {
                if (after != '"')
                    return peek_error("key must be a string");
                ++m_index;
                // The old key was moved into the object along with its value, so the slot is free
                // for the next one.
                top.key = TRY(parse_string());
                int colon = skip_whitespace();
                if (colon < 0)
                    return peek_error(EOF_OBJECT);
                if (colon != ':')
                    return peek_error("expected `:`");
                ++m_index;
            }
            break;
        }
    }
}

// `first` is the byte at m_index, not consumed yet. Words and strings skip it here, but numbers
// leave it in place because parse_number needs the start of the literal for its conversion.
Result<Json, JsonError> Parser::parse_scalar(int first)
{
    switch (first) {
    case 'n':
        ++m_index;
        return parse_ident("ull", Json());
    case 't':
        ++m_index;
        return parse_ident("rue", Json(true));
    case 'f':
        ++m_index;
        return parse_ident("alse", Json(false));
    case '"': {
        ++m_index;
        auto text = TRY(parse_string());
        return Json(std::move(text));
    }
    case '-':
        return parse_number();
    default:
        if (first >= '0' && first <= '9')
            return parse_number();
        return peek_error("expected value");
    }
}

// Compares the rest of a word whose first letter has been consumed, and returns `value` if all of
// it matches. "nul" ends early and reports the end of the text, "nulx" fails at the x, and "nullx"
// passes here but fails in parse() as trailing characters.
Result<Json, JsonError> Parser::parse_ident(char const* rest, Json value)
{
    for (char const* p = rest; *p; ++p) {
        if (m_index >= m_text.size())
            return error(EOF_VALUE);
        char c = m_text[m_index++];
        if (c != *p)
            return error("expected ident");
    }
    return value;
}

// Checks the JSON grammar by hand while adding up the integer part, then picks the type. Whole
// numbers that fit stay exact integers; a fraction, an exponent or an overflow sends the literal
// to the floating-point conversion.
Result<Json, JsonError> Parser::parse_number()
{
    size_t start = m_index;
    bool negative = false;
    if (peek() == '-') {
        negative = true;
        ++m_index;
    }
    if (m_index >= m_text.size())
        return error(EOF_VALUE);
    char first = m_text[m_index++];
    uint64_t significand = 0;
    bool overflow = false;
    if (first == '0') {
        // A leading zero must stand alone: "0" and "0.5" pass, "01" is refused.
        int next = peek();
        if (next >= '0' && next <= '9')
            return peek_error("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<uint64_t>(first - '0');
        for (;;) {
            int next = peek();
            if (next < '0' || next > '9')
                break;
            uint64_t digit = static_cast<uint64_t>(next - '0');
            // Tests before multiplying, as unsigned arithmetic would wrap silently. With
            // 1844674407370955161 so far, a further 5 gives exactly UINT64_MAX and passes, while a
            // 6 makes the right side one smaller and sets the flag. The remaining digits are still
            // consumed, since the conversion below reads them from the text.
            if (!overflow && (significand > (UINT64_MAX - digit) / 10))
                overflow = true;
            if (!overflow)
                significand = significand * 10 + digit;
            ++m_index;
        }
    } else {
        return error("invalid number");
    }

    bool is_float = overflow;
    if (peek() == '.') {
        is_float = true;
        ++m_index;
        bool any = false;
        while (peek() >= '0' && peek() <= '9') {
            ++m_index;
            any = true;
        }
        // At least one digit must follow the point, so "1." and "1.e5" are refused even though
        // from_chars would accept them.
        if (!any) {
            if (peek() >= 0)
                return peek_error("invalid number");
            return peek_error(EOF_VALUE);
        }
    }
    if (peek() == 'e' || peek() == 'E') {
        is_float = true;
        ++m_index;
        if (peek() == '+' || peek() == '-')
            ++m_index;
        if (m_index >= m_text.size())
            return error(EOF_VALUE);
        char digit = m_text[m_index++];
        if (digit < '0' || digit > '9')
            return error("invalid number");
        while (peek() >= '0' && peek() <= '9')
            ++m_index;
    }

    if (!is_float) {
        if (!negative)
            return Json(static_cast<unsigned long long>(significand));
        // "-0" and integers below the signed range read as floating point.
        if (significand == 0 || significand > (uint64_t(1) << 63))
            return Json(-static_cast<double>(significand));
        // Negates in unsigned arithmetic, where wrapping is defined, because 2^63 has no positive
        // int64_t form. A significand of 5 becomes 2^64 - 5, which converts to -5.
        return Json::negative_integer(static_cast<int64_t>(0 - significand));
    }
    double value = 0;
    std::string_view digits = m_text.substr(start, m_index - start);
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is refused.
        std::string copy(digits);
        // from_chars reports both directions with the same code and leaves `value` untouched, so
        // strtod tells them apart: 1e999 gives infinity and is refused, 1e-999 gives 0. It needs a
        // terminated string, hence the copy.
        value = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(value))
            return error("number out of range");
    } else if (std::isinf(value)) {
        return error("number out of range");
    }
    return Json(value);
}

Result<uint16_t, JsonError> Parser::parse_hex4()
{
    // Checks all four digits at once, so the loop can index without testing. Moving to the end
    // first makes the error point there. m_index never exceeds the size, so the subtraction cannot
    // wrap.
    if (m_text.size() - m_index < 4) {
        m_index = m_text.size();
        return error(EOF_STRING);
    }
    uint16_t value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = m_text[m_index++];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return error("invalid escape");
        // Four hex digits fit exactly into 16 bits: "00e9" goes through 0, 0, 14 and ends at 14 *
        // 16 + 9 = 233.
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

// Writes one code point in one to four bytes, with the length in the lead byte and six bits in
// each following one. 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. Surrogates are not
// caught here; parse_string keeps them out.
void append_utf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Starts just behind the opening quote and consumes the closing one. Plain bytes are copied in
// runs from run_start; an escape ends the run, adds its decoded form and starts a new run behind
// it.
Result<std::string, JsonError> Parser::parse_string()
{
    std::string out;
    bool has_non_ascii = false;
    size_t run_start = m_index;
    for (;;) {
        if (m_index >= m_text.size())
            return error(EOF_STRING);
        auto c = static_cast<unsigned char>(m_text[m_index]);
        if (c == '"') {
            out.append(m_text.data() + run_start, m_index - run_start);
            ++m_index;
            // UTF-8 is checked once over the whole string, and only if a raw byte from 0x80 up was
            // seen. Escapes need no check, as append_utf8 builds valid sequences from them.
            if (has_non_ascii && !is_valid_utf8(out))
                return error("invalid unicode code point");
            return out;
        }
        if (c < 0x20) {
            ++m_index;
            return error("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            // Skip a run of plain bytes at once.
            auto const* data = reinterpret_cast<unsigned char const*>(m_text.data());
            size_t size = m_text.size();
            unsigned char seen = 0;
            size_t i = m_index;
            // Takes at least one byte, because the tests above have ruled out all three stop
            // conditions for the first one. So the outer loop always makes progress.
            while (i < size && data[i] >= 0x20 && data[i] != '"' && data[i] != '\\') {
                seen |= data[i];
                ++i;
            }
            // All bytes of the run were ORed together, so this single test finds a high bit in any
            // of them.
            if (seen & 0x80)
                has_non_ascii = true;
            m_index = i;
            continue;
        }
        out.append(m_text.data() + run_start, m_index - run_start);
        ++m_index;
        if (m_index >= m_text.size())
            return error(EOF_STRING);
        char escape = m_text[m_index++];
        switch (escape) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '/':
            out.push_back('/');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            uint16_t first = TRY(parse_hex4());
            if (first >= 0xDC00 && first <= 0xDFFF)
                return error("lone leading surrogate in hex escape");
            if (first >= 0xD800 && first <= 0xDBFF) {
                if (m_index >= m_text.size())
                    return error(EOF_STRING);
                if (m_text[m_index] != '\\') {
                    ++m_index;
                    return error("unexpected end of hex escape");
                }
                ++m_index;
                if (m_index >= m_text.size())
                    return error(EOF_STRING);
                if (m_text[m_index] != 'u') {
                    ++m_index;
                    return error("unexpected end of hex escape");
                }
                ++m_index;
                uint16_t second = TRY(parse_hex4());
                if (second < 0xDC00 || second > 0xDFFF)
                    return error("lone leading surrogate in hex escape");
                uint32_t code = ((static_cast<uint32_t>(first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000;
                append_utf8(out, code);
            } else {
                append_utf8(out, first);
            }
            break;
        }
        default:
            return error("invalid escape");
        }
        run_start = m_index;
    }
}

}

// Accepts exactly one value with optional whitespace around it. The result owns its strings, so
// `text` need not outlive the call.
Result<Json, JsonError> json_parse(std::string_view text, JsonParseOptions options)
{
    Parser parser(text, options);
    return parser.parse();
}

}
