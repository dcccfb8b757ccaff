/*
 * Turns an already parsed JSON value into typed C++ values, or into a JsonError that says why it
 * does not fit. The scalar readers check the kind first and the range second, while records are
 * read from an object or an array, with each matched value handed to the caller's callback by
 * field index. The source is passed down through all of it, because it decides whether a failure
 * carries a place and how a record treats repeated keys. Reading stops at the first failure, so
 * fields filled before it stay filled.
 */
#include "JsonRecord.h"

#include <algorithm>
#include <limits>

namespace pavix {

JsonError json_read_error(Json const& value, JsonSource source, std::string message)
{
    JsonError error { std::move(message), {} };
    // The place is where the value ended, not where it began. For an argument the line stays 0,
    // which means "no place".
    if (source == JsonSource::StoredText)
        error.position = value.end_position();
    return error;
}

JsonRead<std::string> read_json_text(Json const& value, JsonSource source)
{
    if (!value.is_string())
        return json_read_error(value, source, json_invalid_type(value, "a string"));
    return value.as_string();
}

JsonRead<bool> read_json_bool(Json const& value, JsonSource source)
{
    if (!value.is_bool())
        return json_read_error(value, source, json_invalid_type(value, "a boolean"));
    return value.as_bool();
}

// A wrong kind gives "invalid type" and a wrong range "invalid value". With the u32 maximum,
// 4294967296 is an invalid value, but 5.0 is an invalid type because it was written as a float.
JsonRead<uint64_t> read_json_unsigned(Json const& value, JsonSource source, uint64_t max, std::string_view type_name)
{
    switch (value.kind()) {
    case Json::Kind::PosInt:
        if (value.as_u64() > max)
            return json_read_error(value, source, json_invalid_value(value, type_name));
        return value.as_u64();
    case Json::Kind::NegInt:
        return json_read_error(value, source, json_invalid_value(value, type_name));
    default:
        return json_read_error(value, source, json_invalid_type(value, type_name));
    }
}

// Needs min <= 0 <= max: a non-negative integer is compared with max alone and a negative one with
// min alone.
JsonRead<int64_t> read_json_signed(Json const& value, JsonSource source, int64_t min, int64_t max, std::string_view type_name)
{
    switch (value.kind()) {
    case Json::Kind::PosInt:
        // Compared as unsigned, before the cast. 18446744073709551615 cast first would become -1
        // and slip under max.
        if (value.as_u64() > static_cast<uint64_t>(max))
            return json_read_error(value, source, json_invalid_value(value, type_name));
        return static_cast<int64_t>(value.as_u64());
    case Json::Kind::NegInt:
        if (value.as_i64() < min)
            return json_read_error(value, source, json_invalid_value(value, type_name));
        return value.as_i64();
    default:
        return json_read_error(value, source, json_invalid_type(value, type_name));
    }
}

JsonRead<uint32_t> read_json_u32(Json const& value, JsonSource source)
{
    auto read = read_json_unsigned(value, source, std::numeric_limits<uint32_t>::max(), "u32");
    if (read.is_error())
        return read.release_error();
    // The maximum passed above guarantees that this narrowing loses nothing.
    return static_cast<uint32_t>(read.value());
}

JsonRead<int32_t> read_json_i32(Json const& value, JsonSource source)
{
    auto read = read_json_signed(value, source, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "i32");
    if (read.is_error())
        return read.release_error();
    return static_cast<int32_t>(read.value());
}

JsonRead<uint64_t> read_json_u64(Json const& value, JsonSource source)
{
    return read_json_unsigned(value, source, std::numeric_limits<uint64_t>::max(), "u64");
}

JsonRead<double> read_json_f64(Json const& value, JsonSource source)
{
    if (!value.is_number())
        return json_read_error(value, source, json_invalid_type(value, "f64"));
    return value.as_double();
}

// Every element must be a string, even one that a later repeat of its key replaces.
JsonRead<std::map<std::string, std::string>> read_json_text_map(Json const& value, JsonSource source)
{
    if (!value.is_object())
        return json_read_error(value, source, json_invalid_type(value, "a map"));
    std::map<std::string, std::string> items;
    for (auto const& [key, element] : value.as_object()) {
        auto text = read_json_text(element, source);
        if (text.is_error())
            return text.release_error();
        // Assignment overwrites, so {"a":"x","a":"y"} yields y for both sources. Unlike in a
        // record, a repeated key in stored text is no failure here.
        items[key] = text.release_value();
    }
    return items;
}

namespace {

// The index found here serves both as the slot in `seen` and as the field number given to the
// callback.
std::optional<size_t> field_index(JsonRecordSpec const& spec, std::string_view key)
{
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        if (spec.fields[i].key == key)
            return i;
    }
    return std::nullopt;
}

Result<void, JsonError> read_array_form(Json const& value, JsonSource source, JsonRecordSpec const& spec, JsonFieldReader const& read_field)
{
    auto const& items = value.as_array();
    size_t count = spec.fields.size();
    // Without this flag a short array is accepted and its missing fields are not reported, even
    // those marked required; that mark counts in the object form only.
    if (spec.array_needs_every_field && items.size() < count) {
        return json_read_error(value, source,
            "invalid length " + std::to_string(items.size()) + ", expected " + std::string(spec.name) + " with " + std::to_string(count)
                + (count == 1 ? " element" : " elements"));
    }
    // Declared fields are read before the surplus is looked at, so a bad field value is reported
    // ahead of a wrong length.
    for (size_t i = 0; i < items.size() && i < count; ++i) {
        auto read = read_field(i, items[i]);
        if (read.is_error())
            return read.release_error();
    }
    if (items.size() > count) {
        // Stored text fails where the surplus value stands, as a reader of
        // the text would; an argument value by its length.
        if (source == JsonSource::StoredText)
            return json_read_error(items[count], source, "trailing characters");
        return json_read_error(value, source, "invalid length " + std::to_string(items.size()) + ", expected fewer elements in array");
    }
    return {};
}

Result<void, JsonError> read_object_form(Json const& value, JsonSource source, JsonRecordSpec const& spec, JsonFieldReader const& read_field)
{
    // One flag per declared field, used to catch repeats while reading and missing fields at the
    // end.
    std::vector<bool> seen(spec.fields.size(), false);
    auto take = [&](std::string const& key, Json const& element) -> Result<void, JsonError> {
        auto index = field_index(spec, key);
        // Unknown keys succeed without being recorded, so repeating one is no failure either.
        if (!index)
            return {};
        if (seen[*index])
            return json_read_error(element, source, "duplicate field `" + key + "`");
        seen[*index] = true;
        return read_field(*index, element);
    };

    auto const& members = value.as_object();
    if (source == JsonSource::StoredText) {
        for (auto const& [key, element] : members) {
            auto read = take(key, element);
            if (read.is_error())
                return read.release_error();
        }
    } else {
        // The last of repeated keys, in ascending byte order of the keys.
        std::vector<Json::Member const*> ordered;
        ordered.reserve(members.size());
        for (auto const& member : members)
            ordered.push_back(&member);
        // Stability matters: equal keys stay in written order, so the last of each run is the last
        // one written. From b=1, a=2, b=3 the order becomes a=2, b=1, b=3; b=1 is skipped, and a=2
        // and b=3 are taken.
        std::stable_sort(ordered.begin(), ordered.end(), [](auto const* a, auto const* b) { return a->first < b->first; });
        for (size_t i = 0; i < ordered.size(); ++i) {
            if (i + 1 < ordered.size() && ordered[i + 1]->first == ordered[i]->first)
                continue;
            auto read = take(ordered[i]->first, ordered[i]->second);
            if (read.is_error())
                return read.release_error();
        }
    }

    // Checked after all members, so a bad value is reported before a missing key. Of several
    // missing fields, the first declared is named. A key holding null counts as present.
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        if (spec.fields[i].required && !seen[i])
            return json_read_error(value, source, "missing field `" + std::string(spec.fields[i].key) + "`");
    }
    return {};
}

}

// Null fails like any scalar; a record that may be absent has to go through read_json_optional.
Result<void, JsonError> read_json_record(Json const& value, JsonSource source, JsonRecordSpec const& spec, JsonFieldReader const& read_field)
{
    if (value.is_object())
        return read_object_form(value, source, spec, read_field);
    if (value.is_array())
        return read_array_form(value, source, spec, read_field);
    return json_read_error(value, source, json_invalid_type(value, spec.name));
}

}
