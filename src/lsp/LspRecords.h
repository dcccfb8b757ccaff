#pragma once

#include <base/Json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavix::lsp {

// One problem a language server reports in a document; positions as the
// server counts them.
struct Diagnostic {
    uint32_t start_line { 0 };
    uint32_t start_character { 0 };
    uint32_t end_line { 0 };
    uint32_t end_character { 0 };
    std::optional<uint32_t> severity;
    std::optional<std::string> code;
    std::string message;
    std::optional<std::string> source;
};

// The list of a publish-diagnostics notification (possibly empty), or none
// for any other message.
std::optional<std::vector<Diagnostic>> parse_publish_diagnostics(Json const& message);
// One element of the notification's array; none when it lacks a complete
// range of non-negative integers or a string message.
std::optional<Diagnostic> parse_lsp_diagnostic(Json const& element);
// A string as given, an integer in the signed 64-bit range as decimal text.
std::optional<std::string> diagnostic_code_text(Json const& code);

// All eight keys in declared order, null for an absent value.
Json diagnostic_to_json(Diagnostic const& diagnostic);
Json diagnostics_to_json(std::vector<Diagnostic> const& list);

}
