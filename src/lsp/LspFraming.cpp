/*
 * Turns JSON messages into Content-Length frames and back, and paths into file addresses. Writing
 * goes through write_all, which expects a non-blocking descriptor and gives up at a deadline while
 * the pipe is full. Reading goes through LspMessageReader, where next takes header lines from
 * read_line and then copies the body, both refilling one buffer through fill. The bytes from
 * m_start to m_end are the unread ones, so whatever follows a frame waits there for the next call.
 */
#include "LspFraming.h"

#include <base/Utf8.h>
#include <files/Unicode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace pavix::lsp {

std::string frame_lsp_message(Json const& message)
{
    std::string body = message.dump();
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame += body;
    return frame;
}

Result<void, LspWriteFailure> write_all(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t rc = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (rc > 0) {
            written += static_cast<size_t>(rc);
            continue;
        }
        // No bytes taken and no error would repeat without progress, so it counts as a failure.
        if (rc == 0)
            return LspWriteFailure { false, io_error_text(IoError::write_zero()) };
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return LspWriteFailure { false, io_error_text_from_errno(errno) };
        // The deadline is looked at just when the pipe is full. Bytes that can be written at once
        // still go out after it has passed.
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return LspWriteFailure { true, io_error_text(IoError::from_kind(IoErrorKind::TimedOut)) };
        pollfd wait { fd, POLLOUT, 0 };
        // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of spinning with a timeout
        // of 0. The result of poll is not needed, as the next write and deadline check decide.
        int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        ::poll(&wait, 1, timeout);
    }
    return {};
}

Result<void, LspWriteFailure> write_lsp_message(int fd, Json const& message, std::chrono::steady_clock::time_point deadline)
{
    return write_all(fd, frame_lsp_message(message), deadline);
}

std::optional<uint64_t> parse_unsigned_decimal(std::string_view value, uint64_t max)
{
    // One plus sign is dropped, so "+5" is 5, while "+" and "++5" give none.
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    if (value.empty())
        return std::nullopt;
    uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. With a max of 255 and 25 read so far, a 5 passes
        // as (255 - 5) / 10 is 25, but a 6 is refused as (255 - 6) / 10 is 24. The max must be at
        // least 9, or the subtraction could wrap.
        if (number > (max - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

std::optional<uint64_t> parse_content_length(std::string_view value)
{
    return parse_unsigned_decimal(value, UINT64_MAX);
}

LspMessageReader::LspMessageReader(LspByteSource source, size_t body_limit, size_t line_limit)
    : m_source(std::move(source))
    , m_body_limit(body_limit)
    , m_line_limit(line_limit)
    , m_buffer(8192, '\0')
{
}

// Call it just when the buffer is used up, because it discards whatever is unread. The error must
// be empty on entry, since callers tell a failure from the end of the stream by its text.
bool LspMessageReader::fill(std::string& error)
{
    m_start = 0;
    m_end = 0;
    while (true) {
        auto got = m_source(m_buffer.data(), m_buffer.size());
        if (got.is_error()) {
            if (got.error().kind == IoErrorKind::Interrupted)
                continue;
            error = io_error_text(got.error());
            return false;
        }
        m_end = got.value();
        return m_end > 0;
    }
}

LspMessageReader::LineOutcome LspMessageReader::read_line(std::string& line, std::string& error)
{
    line.clear();
    while (true) {
        if (m_start == m_end) {
            // A last line without a newline is still returned as a line. The call after it finds
            // nothing and reports the end.
            if (!fill(error))
                return !error.empty() ? LineOutcome::Error : (line.empty() ? LineOutcome::End : LineOutcome::Line);
        }
        char const* begin = m_buffer.data() + m_start;
        size_t available = m_end - m_start;
        auto const* feed = static_cast<char const*>(std::memchr(begin, '\n', available));
        size_t take = feed ? static_cast<size_t>(feed - begin) + 1 : available;
        // Checked before the append, so the line never grows past the limit. The newline counts
        // towards it.
        if (line.size() + take > m_line_limit)
            return LineOutcome::TooLong;
        line.append(begin, take);
        m_start += take;
        if (feed)
            return LineOutcome::Line;
    }
}

LspReadOutcome LspMessageReader::next()
{
    auto end = [] { return LspReadOutcome { LspReadOutcome::Kind::End, {}, {} }; };
    auto failure = [](std::string text) { return LspReadOutcome { LspReadOutcome::Kind::Error, {}, std::move(text) }; };
    std::optional<uint64_t> length;
    std::string line;
    std::string error;
    while (true) {
        auto outcome = read_line(line, error);
        if (outcome == LineOutcome::End || outcome == LineOutcome::TooLong)
            return end();
        if (outcome == LineOutcome::Error)
            return failure(error);
        if (!is_valid_utf8(line))
            return failure(io_error_text(IoError::invalid_utf8()));
        // Removing both characters lets a bare newline end a header line as well as "\r\n" does.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            break;
        size_t colon = line.find(':');
        // The name has 14 characters, so a colon elsewhere means another header: in
        // "Content-Type:" it stands at 12. This also keeps the comparison below inside the line.
        if (colon != 14)
            continue;
        bool named = true;
        static constexpr char NAME[] = "content-length";
        for (size_t i = 0; i < 14; ++i) {
            char c = line[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            named = named && c == NAME[i];
        }
        if (!named)
            continue;
        // The value starts after the colon. When the header is repeated the last one counts, and a
        // value that is no number leaves the length empty, which ends the stream below.
        length = parse_content_length(files::trim_white_space(std::string_view(line).substr(15)));
    }
    if (!length || *length > m_body_limit)
        return end();
    std::string body;
    body.reserve(*length);
    while (body.size() < *length) {
        // An end inside the body is an error, whereas an end among the headers is a plain end of
        // the stream.
        if (m_start == m_end && !fill(error)) {
            if (!error.empty())
                return failure(error);
            return failure(io_error_text(IoError::unexpected_eof()));
        }
        // Takes no more than the body still lacks, so the start of the next frame stays in the
        // buffer.
        size_t take = std::min(m_end - m_start, static_cast<size_t>(*length - body.size()));
        body.append(m_buffer.data() + m_start, take);
        m_start += take;
    }
    auto parsed = json_parse(body);
    if (parsed.is_error())
        return failure(json_error_text(parsed.error()));
    return LspReadOutcome { LspReadOutcome::Kind::Message, parsed.release_value(), {} };
}

std::string percent_encode_path(std::string_view path)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // The byte must be unsigned: 0xC3 then splits into 12 and 3 and gives "%C3", where a signed
    // char could give a negative index.
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '/' || c == ':' || c == '_';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

std::string file_uri(std::string_view path)
{
    // Raw bytes are encoded as they are, so the address names the same file
    // as the path even when the name is not UTF-8.
    if (!path.empty() && path.front() == '/')
        return "file://" + percent_encode_path(path);
    return "file:///" + percent_encode_path(path);
}

std::string windows_file_uri(std::string_view path)
{
    std::string text = utf8_lossy(path);
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    return "file:///" + percent_encode_path(text);
}

}
