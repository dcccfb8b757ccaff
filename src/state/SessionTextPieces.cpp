/*
 * Gathers one tab's text in a staging file, piece by piece, and gives it back whole once its
 * length and encoding have been checked. save_session_text_piece takes the session lock, finds the
 * session folder and hands the piece to append_staged_text, which compares the byte offset with
 * the file's length before it writes. read_staged_text and remove_staged_texts take no lock
 * themselves.
 */
#include "SessionTextPieces.h"

#include "SessionStore.h"
#include "StateFolders.h"

#include <base/FileDescriptor.h>
#include <base/Sha256.h>
#include <files/Unicode.h>

#include <dirent.h>

namespace fs = std::filesystem;

namespace pavix {

fs::path staged_text_path(fs::path const& session_folder, std::string_view tab_id)
{
    // Hashing turns an id of whatever length or characters, slashes included, into one plain file
    // name of fixed length.
    Sha256 hash;
    hash.update(tab_id);
    return session_folder / STAGED_FOLDER_NAME / (hash.finish_hex() + ".part");
}

Result<uint64_t> append_staged_text(fs::path const& session_folder, std::string_view tab_id, bool first, uint64_t start, std::string_view piece)
{
    if (first && start != 0)
        return Error { "The first piece of the session text of tab " + std::string(tab_id) + " must start at byte 0." };
    TRY(create_state_folders(session_folder / STAGED_FOLDER_NAME));
    fs::path path = staged_text_path(session_folder, tab_id);
    // O_TRUNC lets a repeated first piece discard what was staged before. Later pieces go without
    // O_CREAT, so a text never begun shows up as ENOENT below.
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | OPEN_WITHOUT_BLOCKING | (first ? O_CREAT | O_TRUNC : 0);
    FileDescriptor fd(::open(path.c_str(), flags, 0600));
    if (!fd.is_open()) {
        if (!first && errno == ENOENT)
            return Error { "The session text of tab " + std::string(tab_id) + " was not begun." };
        return Error { io_error_text_from_errno(errno) };
    }
    auto file = TRY(require_regular_file(std::move(fd), NOT_A_STATE_FILE_TEXT));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return Error { io_error_text_from_errno(errno) };
    // Pieces are appended under the session lock, so the length read here is where this one lands.
    if (static_cast<uint64_t>(info.st_size) != start)
        return Error { "A piece of the session text of tab " + std::string(tab_id) + " starts at byte " + std::to_string(start)
            + ", but the staged text ends at byte " + std::to_string(info.st_size) + "." };
    TRY(write_all_or_error(file.get(), piece));
    // The length is measured again after the write: 10 bytes staged plus a piece of 5 answer 15,
    // the start the next piece must give.
    if (::fstat(file.get(), &info) != 0)
        return Error { io_error_text_from_errno(errno) };
    // Closing can still report a failed write, so its code is checked before success is answered.
    if (int code = file.close_now(); code != 0)
        return Error { io_error_text_from_errno(code) };
    return static_cast<uint64_t>(info.st_size);
}

Result<std::string> read_staged_text(fs::path const& session_folder, std::string_view tab_id, uint64_t bytes)
{
    auto read = TRY(read_state_file(staged_text_path(session_folder, tab_id)));
    std::string incomplete = "The session text of tab " + std::string(tab_id) + " did not arrive whole.";
    if (!read || read->size() != bytes)
        return Error { incomplete };
    // Checked on the joined text, since append_staged_text takes pieces without looking at their
    // encoding.
    if (!files::is_valid_utf8(*read))
        return Error { "The session text of tab " + std::string(tab_id) + " is not UTF-8." };
    return std::move(*read);
}

void remove_staged_texts(fs::path const& session_folder)
{
    fs::path folder = session_folder / STAGED_FOLDER_NAME;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (dirent* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        if (name.ends_with(".part"))
            (void)::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

Result<Json> save_session_text_piece(host::App& app, std::string const& tab_id, bool first, uint64_t start, std::string const& piece)
{
    if (tab_id.empty())
        return Error { "Tab id is required." };
    // Held across both the length check and the append, so no other holder of the lock can add
    // bytes between them.
    std::lock_guard guard(session_store_lock());
    auto folder = TRY(session_folder_path(app));
    uint64_t bytes = TRY(append_staged_text(folder, tab_id, first, start, piece));
    Json out = Json::object();
    out.set("bytes", bytes);
    return out;
}

}
