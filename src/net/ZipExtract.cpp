/*
 * Unpacks a ZIP archive held in memory into a folder, using libzip for the entries and
 * descriptor-relative system calls for the disk. Each entry's name is first reduced to a relative
 * path, then its folders are walked one by one from the destination's descriptor, and last its
 * bytes are copied in blocks. One running total covers all entries, and the first failure ends the
 * whole run with what was already written left in place.
 */
#include "ZipExtract.h"

#include "ZipEntryNames.h"

#include <base/ErrorText.h>
#include <base/FileDescriptor.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace pavix::net {

namespace {

constexpr uint8_t UNIX_SYSTEM = 3;

// Discards instead of closing, since the archive is only read and has no changes to write back.
// This also releases the source that the archive took over.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Error system_error(int code)
{
    return Error { io_error_text_from_errno(code) };
}

// Copies the text, because libzip's string belongs to the error and must be taken before
// zip_error_fini.
std::string libzip_text(zip_error_t* error)
{
    return zip_error_strerror(error);
}

// Opens (and creates when missing) each folder of `relative` below
// `base`, never following a link.
Result<FileDescriptor> open_folder_path(int base, std::string_view relative)
{
    // Duplicated so that each step can replace and close `current` while the caller keeps `base`.
    // An empty `relative` returns just this duplicate.
    FileDescriptor current(::dup(base));
    if (!current.is_open())
        return system_error(errno);
    size_t start = 0;
    while (start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string_view::npos)
            slash = relative.size();
        std::string part(relative.substr(start, slash - start));
        start = slash + 1;
        // An existing link or plain file passes here with EEXIST; the openat below then refuses it
        // through O_NOFOLLOW and O_DIRECTORY. Neither call stops "..", so the path must already be
        // normalised.
        if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST)
            return system_error(errno);
        FileDescriptor next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open())
            return system_error(errno);
        current = std::move(next);
    }
    return current;
}

// Unix modes sit in the upper 16 bits of the attributes. 0100744 has an execute bit and gives
// 0755, 0100640 gives 0644; no other bit of the archive's mode is kept.
mode_t file_mode(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != UNIX_SYSTEM)
        return 0644;
    mode_t mode = attributes >> 16;
    return (mode & 0111) ? 0755 : 0644;
}

}

std::string too_many_entries_text(uint64_t limit)
{
    return "The archive holds more than " + std::to_string(limit) + " entries.";
}

std::string unpacked_too_large_text(uint64_t limit)
{
    return "The archive unpacks to more than " + std::to_string(limit) + " bytes.";
}

Result<void> extract_zip_archive(std::string archive_bytes, std::string const& destination, ZipLimits const& limits)
{
    std::error_code made;
    std::filesystem::create_directories(destination, made);
    if (made)
        return Error { io_error_text(IoError::from_error_code(made)) };
    FileDescriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.is_open())
        return system_error(errno);

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with `archive_bytes`, so it must stay alive and
    // unchanged while the archive is open.
    zip_source_t* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    if (!source) {
        std::string text = libzip_text(&error);
        zip_error_fini(&error);
        return Error { text };
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        std::string text = libzip_text(&error);
        zip_error_fini(&error);
        return Error { text };
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return Error { zip_strerror(archive.get()) };
    if (static_cast<uint64_t>(count) > limits.max_entries)
        return Error { too_many_entries_text(limits.max_entries) };
    // libzip turns a NUL byte of a name into a blank: the raw names decide.
    auto raw_names = central_directory_names(archive_bytes);
    // Raw names are matched to libzip's entries by index alone, so a different count makes them
    // unusable and libzip's own names serve instead.
    if (raw_names && raw_names->size() != static_cast<size_t>(count))
        raw_names.reset();

    uint64_t total = 0;
    std::string buffer(64 * 1024, '\0');
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &info) != 0 || !(info.valid & ZIP_STAT_NAME))
            return Error { zip_strerror(archive.get()) };
        std::string_view raw = raw_names ? std::string_view((*raw_names)[index]) : std::string_view(info.name);
        auto name = safe_entry_name(raw);
        if (!name)
            continue;
        if (name->is_folder) {
            TRY(open_folder_path(root.get(), name->path));
            continue;
        }
        // A name such as "a/.." resolves to the destination itself without ending in a separator,
        // which leaves no file to write.
        if (name->path.empty())
            continue;
        size_t slash = name->path.rfind('/');
        std::string parent = slash == std::string::npos ? std::string() : name->path.substr(0, slash);
        std::string leaf = slash == std::string::npos ? name->path : name->path.substr(slash + 1);
        auto folder = TRY(open_folder_path(root.get(), parent));
        mode_t mode = file_mode(archive.get(), index);
        // Non-blocking, so that a FIFO of that name fails instead of waiting.
        FileDescriptor opened(::openat(folder.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
        if (!opened.is_open())
            return system_error(errno);
        auto file = TRY(require_regular_file(std::move(opened), "Path is not a file."));
        // An existing file keeps its old mode through O_TRUNC; set it, and
        // with it drop setuid, setgid and sticky bits it may have had.
        if (::fchmod(file.get(), mode) != 0)
            return system_error(errno);
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
        if (!entry)
            return Error { zip_strerror(archive.get()) };
        while (true) {
            zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0)
                return Error { zip_file_strerror(entry.get()) };
            if (got == 0)
                break;
            // Counts the bytes really unpacked, not the sizes the archive declares, and checks
            // before writing. With a limit of 100000, reads of 65536 and 34464 bytes just fit; one
            // byte more fails, and that last block is never written.
            total += static_cast<uint64_t>(got);
            if (total > limits.max_total_bytes)
                return Error { unpacked_too_large_text(limits.max_total_bytes) };
            TRY(write_all_or_error(file.get(), std::string_view(buffer.data(), static_cast<size_t>(got))));
        }
        // Closed by hand because a delayed write error may show up only here, where a destructor
        // could not report it.
        if (int failed = file.close_now(); failed != 0)
            return system_error(failed);
    }
    return {};
}

}
