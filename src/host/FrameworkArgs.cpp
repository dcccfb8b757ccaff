/*
 * Reads single arguments out of a framework call's JSON without converting between kinds, so a
 * number written as text counts as absent.
 */
#include "FrameworkArgs.h"

#include "ArgDecoder.h"

namespace pavix::host {

std::optional<double> json_number(Json const& args, std::string_view key)
{
    auto const* value = args.get(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->as_double();
}

std::optional<bool> json_flag(Json const& args, std::string_view key)
{
    auto const* value = args.get(key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->as_bool();
}

std::optional<std::string> json_text(Json const& args, std::string_view key)
{
    auto const* value = args.get(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->as_string();
}

// Missing and wrong kind give the same error. An empty string passes, because the check is for a
// value and not for its length.
Result<std::string> required_text(Json const& args, std::string_view key, std::string_view command)
{
    auto text = json_text(args, key);
    if (!text)
        return Error { invalid_args_text(key, command, "expected a string") };
    return *text;
}

}
