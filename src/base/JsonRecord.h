#pragma once

// Reading records with declared fields out of parsed JSON values, with the
// failure texts the page and the stored files use ("invalid type: ...,
// expected u32", "duplicate field `id`", "missing field `length`").

#include "Json.h"
#include "Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavix {

// Where a value came from. Stored text is read in document order, a key
// repeated in one object fails, and failures carry their place in the text.
// A command argument holds each key once (the last of repeated keys counts),
// its keys are taken in ascending byte order, and failures carry no place.
enum class JsonSource {
    StoredText,
    Argument,
};

template<typename T>
using JsonRead = Result<T, JsonError>;

// A failure at `value`: its place for stored text, none for an argument.
JsonError json_read_error(Json const& value, JsonSource source, std::string message);

JsonRead<std::string> read_json_text(Json const& value, JsonSource source);
JsonRead<bool> read_json_bool(Json const& value, JsonSource source);
// Integers written without fraction or exponent, within [min, max]; the
// expected-description names the type ("u32", "i32", "u64", "usize").
JsonRead<uint64_t> read_json_unsigned(Json const& value, JsonSource source, uint64_t max, std::string_view type_name);
JsonRead<int64_t> read_json_signed(Json const& value, JsonSource source, int64_t min, int64_t max, std::string_view type_name);
JsonRead<uint32_t> read_json_u32(Json const& value, JsonSource source);
JsonRead<int32_t> read_json_i32(Json const& value, JsonSource source);
JsonRead<uint64_t> read_json_u64(Json const& value, JsonSource source);
// Any number; an integer becomes the nearest double.
JsonRead<double> read_json_f64(Json const& value, JsonSource source);
// An object of texts; of repeated keys the last one counts.
JsonRead<std::map<std::string, std::string>> read_json_text_map(Json const& value, JsonSource source);

// Null is absent; anything else goes through `read`.
template<typename T, typename Reader>
JsonRead<std::optional<T>> read_json_optional(Json const& value, JsonSource source, Reader read)
{
    if (value.is_null())
        return std::optional<T> {};
    auto item = read(value, source);
    if (item.is_error())
        return item.release_error();
    return std::optional<T>(item.release_value());
}

// An array whose values all go through `read`; the first failure fails it.
template<typename T, typename Reader>
JsonRead<std::vector<T>> read_json_list(Json const& value, JsonSource source, Reader read)
{
    if (!value.is_array())
        return json_read_error(value, source, json_invalid_type(value, "a sequence"));
    std::vector<T> items;
    items.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto item = read(element, source);
        if (item.is_error())
            return item.release_error();
        items.push_back(item.release_value());
    }
    return items;
}

// Stores a read value in `field`, or hands its failure on.
template<typename T>
Result<void, JsonError> json_assign(T& field, JsonRead<T> read)
{
    if (read.is_error())
        return read.release_error();
    field = read.release_value();
    return {};
}

struct JsonFieldSpec {
    std::string_view key;
    // An object without this key fails with "missing field `key`".
    bool required { false };
};

// A record's name as the wrong-kind text shows it ("struct SavedTabState")
// and its fields in declaration order.
struct JsonRecordSpec {
    std::string_view name;
    std::vector<JsonFieldSpec> fields;
    // The array form must hold a value for every field (otherwise missing
    // trailing values keep their defaults).
    bool array_needs_every_field { false };
};

// Called with a field's index in the record's field list and its value.
using JsonFieldReader = std::function<Result<void, JsonError>(size_t field, Json const& value)>;

// Reads a record from an object (known keys matched exactly, others passed
// over) or from an array of its values in declaration order, handing every
// value it meets to `read_field`. Fields not met keep whatever the caller
// set before, which is their default.
Result<void, JsonError> read_json_record(Json const& value, JsonSource source, JsonRecordSpec const& spec, JsonFieldReader const& read_field);

// The same for a record of type T, starting from its defaults:
// `read_field(record, field, value)` fills one field.
template<typename T, typename FieldReader>
JsonRead<T> read_json_record_as(Json const& value, JsonSource source, JsonRecordSpec const& spec, FieldReader read_field)
{
    T out;
    auto read = read_json_record(value, source, spec, [&](size_t field, Json const& item) { return read_field(out, field, item); });
    if (read.is_error())
        return read.release_error();
    return out;
}

}
