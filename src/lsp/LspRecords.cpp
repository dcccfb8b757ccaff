/*
 * Converts a language server's diagnostics notification into Diagnostic values and writes those
 * out as flat JSON records. Strictness differs by level: a message of the wrong kind or shape
 * gives none, a malformed element is dropped while its neighbours stay, and an unusable optional
 * field is merely left unset. The functions share no state and can be called in any order.
 */
#include "LspRecords.h"

#include <limits>

namespace pavix::lsp {

namespace {

// A non-negative integer written without fraction or exponent.
std::optional<uint64_t> non_negative_integer(Json const* value)
{
    // A missing member arrives as a null pointer and is refused just like a negative number or a
    // string.
    if (!value || value->kind() != Json::Kind::PosInt)
        return std::nullopt;
    return value->as_u64();
}

// Larger numbers wrap instead of being refused: 4294967297 becomes 1.
std::optional<uint32_t> low_32_bits(Json const* object, char const* key)
{
    auto number = non_negative_integer(object->get(key));
    if (!number)
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

Json optional_json(std::optional<std::string> const& text)
{
    return text ? Json(*text) : Json();
}

}

std::optional<std::string> diagnostic_code_text(Json const& code)
{
    switch (code.kind()) {
    case Json::Kind::String:
        return code.as_string();
    case Json::Kind::PosInt:
        // The unsigned accessor reaches beyond the signed range: 9223372036854775807 is kept as
        // text, while 9223372036854775808 gives none.
        if (code.as_u64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return std::to_string(code.as_u64());
    case Json::Kind::NegInt:
        return std::to_string(code.as_i64());
    // Other kinds only leave the code absent; parse_lsp_diagnostic still keeps the diagnostic.
    default:
        return std::nullopt;
    }
}

std::optional<Diagnostic> parse_lsp_diagnostic(Json const& element)
{
    if (!element.is_object())
        return std::nullopt;
    // The lookup gives null for an absent key, so each level is tested before the next one is read
    // from it.
    Json const* range = element.get("range");
    Json const* message = element.get("message");
    if (!range || !range->is_object() || !message || !message->is_string())
        return std::nullopt;
    Json const* start = range->get("start");
    Json const* end = range->get("end");
    if (!start || !start->is_object() || !end || !end->is_object())
        return std::nullopt;
    auto start_line = low_32_bits(start, "line");
    auto start_character = low_32_bits(start, "character");
    auto end_line = low_32_bits(end, "line");
    auto end_character = low_32_bits(end, "character");
    if (!start_line || !start_character || !end_line || !end_character)
        return std::nullopt;
    Diagnostic diagnostic;
    diagnostic.start_line = *start_line;
    diagnostic.start_character = *start_character;
    diagnostic.end_line = *end_line;
    diagnostic.end_character = *end_character;
    // Severity is optional: a wrong type leaves it unset without rejecting the element.
    if (auto severity = non_negative_integer(element.get("severity")))
        diagnostic.severity = static_cast<uint32_t>(*severity);
    if (Json const* code = element.get("code"))
        diagnostic.code = diagnostic_code_text(*code);
    diagnostic.message = message->as_string();
    if (Json const* source = element.get("source"); source && source->is_string())
        diagnostic.source = source->as_string();
    return diagnostic;
}

std::optional<std::vector<Diagnostic>> parse_publish_diagnostics(Json const& message)
{
    Json const* method = message.get("method");
    // Replies carry no method, so they drop out here along with other notifications.
    if (!method || !method->is_string() || method->as_string() != "textDocument/publishDiagnostics")
        return std::nullopt;
    Json const* params = message.get("params");
    if (!params || !params->is_object())
        return std::nullopt;
    Json const* list = params->get("diagnostics");
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<Diagnostic> diagnostics;
    // Of three elements, one of them without a message, two are returned in their original order.
    // An empty list is still a result, distinct from none.
    for (auto const& element : list->as_array()) {
        if (auto diagnostic = parse_lsp_diagnostic(element))
            diagnostics.push_back(std::move(*diagnostic));
    }
    return diagnostics;
}

// The nested start and end become four top-level keys. parse_lsp_diagnostic cannot read this form
// back, since it expects a "range" object.
Json diagnostic_to_json(Diagnostic const& diagnostic)
{
    Json record = Json::object();
    record.set("startLine", diagnostic.start_line);
    record.set("startCharacter", diagnostic.start_character);
    record.set("endLine", diagnostic.end_line);
    record.set("endCharacter", diagnostic.end_character);
    record.set("severity", diagnostic.severity ? Json(*diagnostic.severity) : Json());
    record.set("code", optional_json(diagnostic.code));
    record.set("message", diagnostic.message);
    record.set("source", optional_json(diagnostic.source));
    return record;
}

// List order is kept, and an empty list gives an empty array, not null.
Json diagnostics_to_json(std::vector<Diagnostic> const& list)
{
    Json array = Json::array();
    for (auto const& diagnostic : list)
        array.push(diagnostic_to_json(diagnostic));
    return array;
}

}
