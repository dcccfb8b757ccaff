#pragma once

#include <base/Json.h>
#include <base/Result.h>

#include <optional>
#include <string>
#include <string_view>

namespace pavix::host {

// Arguments of framework commands, none when missing or of another kind.
std::optional<double> json_number(Json const& args, std::string_view key);
std::optional<bool> json_flag(Json const& args, std::string_view key);
std::optional<std::string> json_text(Json const& args, std::string_view key);

// A text argument that must be there, or the invalid-arguments error.
Result<std::string> required_text(Json const& args, std::string_view key, std::string_view command);

}
