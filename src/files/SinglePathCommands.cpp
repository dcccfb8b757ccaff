#include "SinglePathCommands.h"

#include "FileFingerprint.h"
#include "FileSave.h"
#include "PathTests.h"
#include "PathText.h"
#include "Unicode.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix::files {

namespace {

constexpr char const* NOT_A_FILE = "Path is not a file.";

Error os_error(int code)
{
    return Error { io_error_text(IoError::from_errno(code)) };
}

// One read, retried when interrupted; 0 at the end of the file.
Result<size_t> read_some(int fd, char* into, size_t room)
{
    for (;;) {
        ssize_t count = ::read(fd, into, room);
        if (count >= 0)
            return static_cast<size_t>(count);
        if (errno != EINTR)
            return os_error(errno);
    }
}

// Reads up to `room` bytes at `offset`; fewer only at the end of the file.
Result<size_t> read_at(int fd, char* into, size_t room, uint64_t offset)
{
    size_t filled = 0;
    while (filled < room) {
        ssize_t count = ::pread(fd, into + filled, room - filled, static_cast<off_t>(offset + filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return os_error(errno);
        }
        filled += static_cast<size_t>(count);
    }
    return filled;
}

bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of `bytes` without a character that the end cuts short: the
// last lead byte within the final three bytes starts a character whose
// length it gives.
size_t whole_characters_length(std::string_view bytes)
{
    size_t at = bytes.size();
    for (size_t back = 0; back < 3 && at > 0 && is_continuation_byte(bytes[at - 1]); ++back)
        --at;
    if (at == 0)
        return bytes.size();
    auto lead = static_cast<unsigned char>(bytes[at - 1]);
    size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return bytes.size() - (at - 1) < needed ? at - 1 : bytes.size();
}

bool is_special_entry(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Opens `path` without blocking and checks the opened descriptor: a FIFO,
// socket or device swapped in after an earlier test is refused here.
Result<FileDescriptor> open_regular_file(std::string const& path, int flags)
{
    FileDescriptor fd(::open(path.c_str(), flags | OPEN_WITHOUT_BLOCKING, 0666));
    if (!fd.is_open())
        return os_error(errno);
    return require_regular_file(std::move(fd), NOT_A_FILE);
}

// A regular file opened for reading, with what fstat says of it.
struct OpenedFile {
    FileDescriptor fd;
    struct stat info {};
};

Result<OpenedFile> open_file_to_read(std::string const& path)
{
    if (!path_is_file(path))
        return Error { NOT_A_FILE };
    OpenedFile file { TRY(open_regular_file(path, O_RDONLY)) };
    if (::fstat(file.fd.get(), &file.info) != 0)
        return os_error(errno);
    return file;
}

FileFingerprint fingerprint_of(struct stat const& info)
{
    return { static_cast<uint64_t>(info.st_size), modified_ms_from_timespec(info.st_mtim) };
}

}

Result<std::string> path_kind(std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    if (path_is_file(path))
        return std::string("file");
    if (path_is_folder(path))
        return std::string("directory");
    return std::string("other");
}

Result<Json> file_byte_length(std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    if (!path_is_file(path))
        return Error { NOT_A_FILE };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return os_error(errno);
    return Json(static_cast<unsigned long long>(info.st_size));
}

Result<Json> file_fingerprint(std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return os_error(errno);
    if (!S_ISREG(info.st_mode))
        return Error { NOT_A_FILE };
    return file_fingerprint_to_json(fingerprint_of(info));
}

Result<std::string> read_file_text(std::string const& path)
{
    TRY(refuse_nul_in_path(path));
    auto [fd, info] = TRY(open_file_to_read(path));

    // The leading bytes decide whether the file is binary before the rest is
    // read or room is made for it: a large binary file costs one small read.
    std::string content(BINARY_PROBE_LENGTH, '\0');
    size_t filled = 0;
    while (filled < content.size()) {
        auto count = TRY(read_some(fd.get(), content.data() + filled, content.size() - filled));
        if (count == 0)
            break;
        filled += count;
    }
    if (std::memchr(content.data(), 0, filled))
        return Error { "Binary files cannot be opened." };
    if (filled < BINARY_PROBE_LENGTH) {
        content.resize(filled);
    } else {
        // The size is only a hint: files that grow, or report no size, are
        // read to their end.
        size_t capacity = std::max<size_t>(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 0, 2 * BINARY_PROBE_LENGTH);
        for (;;) {
            if (filled == content.size()) {
                try {
                    content.resize(std::max(capacity, content.size() * 2));
                } catch (std::bad_alloc const&) {
                    return os_error(ENOMEM);
                }
            }
            auto count = TRY(read_some(fd.get(), content.data() + filled, content.size() - filled));
            if (count == 0)
                break;
            filled += count;
        }
        content.resize(filled);
    }
    if (!is_valid_utf8(content))
        return Error { "This file is not valid UTF-8 text." };
    return content;
}

Result<Json> read_file_text_piece(std::string const& path, uint64_t start, uint64_t max_bytes)
{
    TRY(refuse_nul_in_path(path));
    if (max_bytes < 4 || max_bytes > MAX_TEXT_PIECE_BYTES)
        return Error { "The piece length must be from 4 to " + std::to_string(MAX_TEXT_PIECE_BYTES) + " bytes." };
    auto [fd, info] = TRY(open_file_to_read(path));
    if (start > static_cast<uint64_t>(info.st_size))
        return Error { "The piece starts after the end of the file." };
    if (start == 0) {
        std::string probe(BINARY_PROBE_LENGTH, '\0');
        auto probed = TRY(read_at(fd.get(), probe.data(), probe.size(), 0));
        if (std::memchr(probe.data(), 0, probed))
            return Error { "Binary files cannot be opened." };
    } else {
        char first = 0;
        if (TRY(read_at(fd.get(), &first, 1, start)) == 1 && is_continuation_byte(first))
            return Error { "The piece starts inside a character." };
    }
    // Room for what the size says is left and a byte more, to see the end
    // there (a file that grew meanwhile goes on in the next piece), and never
    // less than one whole character, so every piece moves on.
    uint64_t left = static_cast<uint64_t>(info.st_size) - start;
    std::string text;
    try {
        text.resize(static_cast<size_t>(std::min(max_bytes, std::max<uint64_t>(left + 1, 4))));
    } catch (std::bad_alloc const&) {
        return os_error(ENOMEM);
    }
    auto filled = TRY(read_at(fd.get(), text.data(), text.size(), start));
    bool at_end = filled < text.size();
    // At the end nothing follows to complete a cut character: it stays and fails the check below.
    text.resize(at_end ? filled : whole_characters_length(std::string_view(text.data(), filled)));
    if (!is_valid_utf8(text))
        return Error { "This file is not valid UTF-8 text." };
    Json out = Json::object();
    auto next = start + text.size();
    out.set("text", std::move(text));
    out.set("next", at_end ? Json() : Json(static_cast<unsigned long long>(next)));
    out.set("fingerprint", file_fingerprint_to_json(fingerprint_of(info)));
    return out;
}

Result<void> write_file_text(std::string const& path, std::string const& contents)
{
    TRY(refuse_nul_in_path(path));
    if (auto parent = path_parent(path); parent && !path_is_folder(*parent))
        return Error { "Parent folder does not exist." };
    auto target = TRY(follow_last_links(path));
    // A FIFO, socket or device is never opened for writing: opening a FIFO
    // could block and writing a device is never a save.
    struct stat before {};
    if (::stat(target.c_str(), &before) == 0 && is_special_entry(before.st_mode))
        return Error { NOT_A_FILE };
    // Opened, never truncated, to learn that the file may be written (a
    // read-only file is refused as before) and for the conservative form.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.is_open()) {
        if (errno == ENOENT)
            return save_new_file(target, contents);
        return os_error(errno);
    }
    struct stat existing {};
    if (::fstat(fd.get(), &existing) != 0)
        return os_error(errno);
    if (!S_ISREG(existing.st_mode))
        return Error { NOT_A_FILE };
    return save_over_existing_file(target, fd, existing, contents);
}

}
