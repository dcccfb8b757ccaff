/*
 * Turns the JSON body of one call into typed argument values for a command. The body text is
 * parsed first; decode_arguments then walks the command's declared arguments, looks up each key
 * that has to come from the body and passes the value to decode_value, which picks the check by
 * kind. Errors rise from the small decoders as bare detail text, and decode_arguments alone adds
 * the key and the command name. Nothing is kept between calls except one constant null value.
 */
#include "ArgDecoder.h"

#include <base/ErrorText.h>

#include <cstdint>
#include <limits>

namespace pavix {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail)
{
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += detail;
    return text;
}

Result<CallBody> call_body_from_json_text(std::string_view text)
{
    // The 128 limits how deeply the body may nest; a body beyond it ends here as a parse error,
    // before a command's arguments are looked at.
    auto parsed = json_parse(text, { 128 });
    if (parsed.is_error())
        return Error { json_error_text(parsed.error()) };
    return CallBody { parsed.release_value(), false };
}

namespace {

Result<std::string> decode_text(Json const& value)
{
    if (!value.is_string())
        return Error { json_invalid_type(value, "a string") };
    return value.as_string();
}

Result<bool> decode_flag(Json const& value)
{
    if (!value.is_bool())
        return Error { json_invalid_type(value, "a boolean") };
    return value.as_bool();
}

// Unsigned integers: a negative or too large integer is an invalid value,
// anything that is not an integer an invalid type.
Result<uint64_t> decode_unsigned(Json const& value, uint64_t max, char const* expected)
{
    // The kind is tested before the number is read, so as_u64 runs on non-negative integers alone.
    // With the u32 maximum, 4294967296 is an invalid value, while 1.5 falls through to the invalid
    // type at the end.
    if (value.kind() == Json::Kind::PosInt) {
        if (value.as_u64() > max)
            return Error { json_invalid_value(value, expected) };
        return value.as_u64();
    }
    if (value.kind() == Json::Kind::NegInt)
        return Error { json_invalid_value(value, expected) };
    return Error { json_invalid_type(value, expected) };
}

Result<int32_t> decode_i32(Json const& value)
{
    constexpr auto max = std::numeric_limits<int32_t>::max();
    constexpr auto min = std::numeric_limits<int32_t>::min();
    if (value.kind() == Json::Kind::PosInt) {
        // Compared as 64-bit before narrowing: 2147483648 is refused here, where a bare cast would
        // turn it into a negative number.
        if (value.as_u64() > static_cast<uint64_t>(max))
            return Error { json_invalid_value(value, "i32") };
        return static_cast<int32_t>(value.as_u64());
    }
    if (value.kind() == Json::Kind::NegInt) {
        if (value.as_i64() < min)
            return Error { json_invalid_value(value, "i32") };
        return static_cast<int32_t>(value.as_i64());
    }
    return Error { json_invalid_type(value, "i32") };
}

}

Result<DecodedValue> decode_value(ArgKind kind, Json const* value, RecordReader const* reader)
{
    // A missing value is read as null: optional kinds then decode to none, and the others report a
    // null of the wrong type. It is static so that the reference below stays valid.
    static Json const null_value;
    Json const& v = value ? *value : null_value;
    switch (kind) {
    case ArgKind::Text:
        return DecodedValue(TRY(decode_text(v)));
    case ArgKind::Flag:
        return DecodedValue(TRY(decode_flag(v)));
    case ArgKind::U32:
        return DecodedValue(static_cast<uint32_t>(TRY(decode_unsigned(v, std::numeric_limits<uint32_t>::max(), "u32"))));
    case ArgKind::I32:
        return DecodedValue(TRY(decode_i32(v)));
    case ArgKind::U64:
        return DecodedValue(static_cast<uint64_t>(TRY(decode_unsigned(v, std::numeric_limits<uint64_t>::max(), "u64"))));
    case ArgKind::OptionalText:
        // None is stored as an empty optional of the argument's own type, not as an empty
        // DecodedValue, so absent and present values share one type.
        if (v.is_null())
            return DecodedValue(std::optional<std::string> {});
        return DecodedValue(std::optional<std::string>(TRY(decode_text(v))));
    case ArgKind::OptionalFlag:
        if (v.is_null())
            return DecodedValue(std::optional<bool> {});
        return DecodedValue(std::optional<bool>(TRY(decode_flag(v))));
    case ArgKind::TextList: {
        if (!v.is_array())
            return Error { json_invalid_type(v, "a sequence") };
        std::vector<std::string> items;
        items.reserve(v.as_array().size());
        // The first bad element ends the whole list, and its text describes the element without
        // its position.
        for (auto const& element : v.as_array())
            items.push_back(TRY(decode_text(element)));
        return DecodedValue(std::move(items));
    }
    case ArgKind::RecordList: {
        if (!v.is_array())
            return Error { json_invalid_type(v, "a sequence") };
        std::vector<std::any> items;
        items.reserve(v.as_array().size());
        for (auto const& element : v.as_array()) {
            // Tested per element, so an empty list decodes even without a reader. Both a null
            // pointer and a reader that holds no function are refused.
            if (!reader || !*reader)
                return Error { "no reader for this record" };
            items.push_back(TRY((*reader)(element)));
        }
        return DecodedValue(std::move(items));
    }
    case ArgKind::TextMap: {
        if (!v.is_object())
            return Error { json_invalid_type(v, "a map") };
        std::map<std::string, std::string> items;
        for (auto const& [key, element] : v.as_object())
            items[key] = TRY(decode_text(element));
        return DecodedValue(std::move(items));
    }
    // These kinds take nothing from the body; decode_arguments skips them before it gets this far.
    case ArgKind::InjectedApp:
    case ArgKind::InjectedWindow:
    case ArgKind::InjectedState:
        return DecodedValue {};
    }
    return DecodedValue {};
}

Result<DecodedArgs> decode_arguments(CommandSpec const& spec, CallBody const& body, bool window_ok, CommandTable const& table)
{
    DecodedArgs args;
    // The loop follows the declaration, not the body, so extra keys in the body go unnoticed.
    for (auto const& arg : spec.args) {
        switch (arg.kind) {
        case ArgKind::InjectedApp:
        case ArgKind::InjectedState:
            continue;
        case ArgKind::InjectedWindow:
            if (!window_ok)
                return Error { NOT_A_WINDOW_WEBVIEW_TEXT };
            continue;
        default:
            break;
        }
        // Placed after the injected kinds, so a byte body is an error only once an argument has to
        // be read from it.
        if (body.raw_bytes) {
            std::string detail = "command " + std::string(spec.name) + " expected a value for key " + std::string(arg.key)
                + " but the IPC call used a bytes payload";
            return Error { invalid_args_text(arg.key, spec.name, detail) };
        }
        Json const* value = body.json.get(arg.key);
        // A missing key is let through for these two kinds alone; decode_value then receives a
        // null pointer and yields none.
        bool optional = arg.kind == ArgKind::OptionalText || arg.kind == ArgKind::OptionalFlag;
        if (!value && !optional) {
            std::string detail = "command " + std::string(spec.name) + " missing required key " + std::string(arg.key);
            return Error { invalid_args_text(arg.key, spec.name, detail) };
        }
        RecordReader const* reader = arg.kind == ArgKind::RecordList ? table.record_reader(arg.record) : nullptr;
        auto decoded = decode_value(arg.kind, value, reader);
        // The detail gets its key and command name here, once, so the decoders below must return
        // it unwrapped.
        if (decoded.is_error())
            return Error { invalid_args_text(arg.key, spec.name, decoded.error().message) };
        args.add(arg.key, decoded.release_value());
    }
    return args;
}

}
