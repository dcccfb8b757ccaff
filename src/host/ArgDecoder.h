#pragma once

#include "CommandTable.h"

#include <optional>
#include <string>

namespace pavix {

// The argument body of one call: a JSON value, or a raw byte body.
struct CallBody {
    Json json;
    bool raw_bytes { false };
};

// Reads the JSON text of a call's arguments as the page sent it, with the
// nesting limit; a failure is the rejection text (json_error_text).
Result<CallBody> call_body_from_json_text(std::string_view text);

// Decodes a command's arguments from the body in declaration order. The
// first failure ends decoding with the page's rejection text ("invalid args
// `key` for command `name`: detail"). `window_ok` says whether the calling
// web view is the single web view of a window.
Result<DecodedArgs> decode_arguments(CommandSpec const& spec, CallBody const& body, bool window_ok, CommandTable const& table);

// The decoder's detail text for one value of a kind, or none when it decodes.
Result<DecodedValue> decode_value(ArgKind kind, Json const* value, RecordReader const* reader);

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);

inline constexpr char const* NOT_A_WINDOW_WEBVIEW_TEXT = "The calling web view is not the web view of a window.";

}
