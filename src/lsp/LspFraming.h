#pragma once

#include <base/ErrorText.h>
#include <base/Json.h>
#include <base/Result.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pavix::lsp {

// "Content-Length: N\r\n\r\n" and the compact body.
std::string frame_lsp_message(Json const& message);

struct LspWriteFailure {
    // The deadline passed with the server not taking the bytes.
    bool timed_out { false };
    std::string text;
};

// Writes one frame to a non-blocking pipe, waiting for room up to `deadline`.
Result<void, LspWriteFailure> write_lsp_message(int fd, Json const& message, std::chrono::steady_clock::time_point deadline);
Result<void, LspWriteFailure> write_all(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

// Where a reader gets its bytes: the count read, 0 at the end, or the error.
using LspByteSource = std::function<Result<size_t, IoError>(char* buffer, size_t capacity)>;

struct LspReadOutcome {
    enum class Kind { Message, End, Error };
    Kind kind { Kind::End };
    Json message;
    std::string error;
};

inline constexpr size_t LSP_BODY_LIMIT = size_t(64) << 20;
inline constexpr size_t LSP_HEADER_LINE_LIMIT = size_t(64) << 10;

// Reads framed messages one at a time through an 8192-byte buffer that lasts
// across calls. A body or header line above its limit is never allocated:
// it ends the stream.
class LspMessageReader {
public:
    explicit LspMessageReader(LspByteSource source, size_t body_limit = LSP_BODY_LIMIT,
        size_t line_limit = LSP_HEADER_LINE_LIMIT);

    LspReadOutcome next();

private:
    enum class LineOutcome { Line, End, Error, TooLong };
    LineOutcome read_line(std::string& line, std::string& error);
    // False at the end of the stream; `error` set on a failure.
    bool fill(std::string& error);

    LspByteSource m_source;
    size_t m_body_limit;
    size_t m_line_limit;
    std::string m_buffer;
    size_t m_start { 0 };
    size_t m_end { 0 };
};

// An optional "+" and decimal digits, at most `max`; none otherwise.
std::optional<uint64_t> parse_unsigned_decimal(std::string_view value, uint64_t max);
// The Content-Length value: an optional "+" and decimal digits below 2^64.
std::optional<uint64_t> parse_content_length(std::string_view value);

// Percent-encodes bytes other than ASCII letters, digits and "-./:_".
std::string percent_encode_path(std::string_view path);
// The document address of a path here: "file://" and the encoded path for an
// absolute path, "file:///" and the encoded path for a relative one. A
// backslash is a name character and is encoded.
std::string file_uri(std::string_view path);
// The address of a Windows path: backslashes become slashes, then
// "file:///" and the encoded text.
std::string windows_file_uri(std::string_view path);

}
