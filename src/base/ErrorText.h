#pragma once

#include "Json.h"

#include <string>
#include <system_error>

namespace pavix {

// Kinds of system errors that carry no number of their own.
enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    StorageFull,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    BrokenPipe,
    Other,
};

// A failure of the operating system or the file system: an error number, a
// kind with a message of its own, or a bare kind.
struct IoError {
    int os_code { 0 };
    IoErrorKind kind { IoErrorKind::Other };
    std::string message;

    static IoError from_errno(int code);
    static IoError from_error_code(std::error_code const& code);
    static IoError from_kind(IoErrorKind kind) { return IoError { 0, kind, {} }; }
    static IoError custom(IoErrorKind kind, std::string message) { return IoError { 0, kind, std::move(message) }; }

    // The common messages of errors without a number.
    static IoError unexpected_eof() { return custom(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"); }
    static IoError write_zero() { return custom(IoErrorKind::WriteZero, "failed to write whole buffer"); }
    static IoError invalid_utf8() { return custom(IoErrorKind::InvalidData, "stream did not contain valid UTF-8"); }
    static IoError program_not_found() { return custom(IoErrorKind::NotFound, "program not found"); }
};

// "No such file or directory (os error 2)"; the message alone for an error
// with a message; the kind's short description otherwise.
std::string io_error_text(IoError const& error);
std::string io_error_text_from_errno(int code);
char const* io_error_kind_text(IoErrorKind kind);

// The reader's message, then " at line L column C" when it has a place.
std::string json_error_text(JsonError const& error);

}
