/*
 * Turns I/O and JSON errors into the text shown for them. An IoError carries either an operating
 * system code or a kind with an optional message, and the two makers here decide which from what
 * they are given. io_error_text then uses the most exact part it finds: the code, then the
 * message, then the fixed wording of the kind. Nothing is kept between calls.
 */
#include "ErrorText.h"

#include <cerrno>
#include <cstring>

namespace pavix {

IoError IoError::from_errno(int code)
{
    return IoError { code, IoErrorKind::Other, {} };
}

IoError IoError::from_error_code(std::error_code const& code)
{
    // On POSIX both categories hold errno values. Other categories number their errors in their
    // own way, so there only the message is kept.
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return from_errno(code.value());
    return custom(IoErrorKind::Other, code.message());
}

char const* io_error_kind_text(IoErrorKind kind)
{
    switch (kind) {
    case IoErrorKind::NotFound:
        return "entity not found";
    case IoErrorKind::PermissionDenied:
        return "permission denied";
    case IoErrorKind::AlreadyExists:
        return "entity already exists";
    case IoErrorKind::WouldBlock:
        return "operation would block";
    case IoErrorKind::NotADirectory:
        return "not a directory";
    case IoErrorKind::IsADirectory:
        return "is a directory";
    case IoErrorKind::DirectoryNotEmpty:
        return "directory not empty";
    case IoErrorKind::InvalidInput:
        return "invalid input parameter";
    case IoErrorKind::InvalidData:
        return "invalid data";
    case IoErrorKind::TimedOut:
        return "timed out";
    case IoErrorKind::WriteZero:
        return "write zero";
    case IoErrorKind::StorageFull:
        return "no storage space";
    case IoErrorKind::Interrupted:
        return "operation interrupted";
    case IoErrorKind::Unsupported:
        return "unsupported";
    case IoErrorKind::UnexpectedEof:
        return "unexpected end of file";
    case IoErrorKind::OutOfMemory:
        return "out of memory";
    case IoErrorKind::BrokenPipe:
        return "broken pipe";
    case IoErrorKind::Other:
        return "other error";
    }
    // Reached only by a value outside the enumerators.
    return "other error";
}

std::string io_error_text_from_errno(int code)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    char const* message = strerror_r(code, buffer, sizeof buffer);
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // Code 2 gives "No such file or directory (os error 2)" in the C locale.
    return text + " (os error " + std::to_string(code) + ")";
}

std::string io_error_text(IoError const& error)
{
    // Zero stands for no code, so from_errno(0) ends up as "other error".
    if (error.os_code != 0)
        return io_error_text_from_errno(error.os_code);
    if (!error.message.empty())
        return error.message;
    return io_error_kind_text(error.kind);
}

std::string json_error_text(JsonError const& error)
{
    return error.text();
}

}
