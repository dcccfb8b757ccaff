#pragma once

#include "DecodedArgs.h"

#include <base/Json.h>
#include <base/Result.h>

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {
class App;
}

namespace pavix {

class DirectorySearchState;

enum class ArgKind {
    Text,
    Flag,
    U32,
    I32,
    U64,
    OptionalText,
    OptionalFlag,
    TextList,
    RecordList,
    TextMap,
    // Supplied by the host, never read from the body.
    InjectedApp,
    InjectedWindow,
    InjectedState,
};

struct ArgSpec {
    std::string key;
    ArgKind kind;
    // For RecordList: the record type whose reader decodes each element.
    std::string record {};
};

enum class CommandMode {
    Inline,
    Background,
};

// What a handler is given: the host, the calling window and the decoded
// arguments. Handlers of background commands run on a pool thread.
struct CommandCall {
    std::string_view name;
    host::App& app;
    std::string window_label;
    DirectorySearchState& state;
    DecodedArgs args;
};

using CommandHandler = std::function<Result<Json>(CommandCall&)>;

// The reply of a command without a result value: null, or the failure.
inline Result<Json> null_reply(Result<void> outcome)
{
    if (outcome.is_error())
        return outcome.release_error();
    return Json();
}

// Reads one element of a list-of-records argument; the error is the
// decoder's detail text.
using RecordReader = std::function<Result<std::any>(Json const&)>;

// A command's declaration: its exact name, its arguments in the order they
// are decoded, and where it runs.
struct CommandSpec {
    std::string name;
    std::vector<ArgSpec> args;
    CommandMode mode;
};

// Declarations read as the command list does:
//   inline_command("write_file_text", { arg::text("path"), arg::text("contents") })
CommandSpec inline_command(std::string name, std::vector<ArgSpec> args = {});
CommandSpec background_command(std::string name, std::vector<ArgSpec> args = {});

namespace arg {
inline ArgSpec text(std::string key) { return { std::move(key), ArgKind::Text }; }
inline ArgSpec flag(std::string key) { return { std::move(key), ArgKind::Flag }; }
inline ArgSpec u32(std::string key) { return { std::move(key), ArgKind::U32 }; }
inline ArgSpec i32(std::string key) { return { std::move(key), ArgKind::I32 }; }
inline ArgSpec u64(std::string key) { return { std::move(key), ArgKind::U64 }; }
inline ArgSpec optional_text(std::string key) { return { std::move(key), ArgKind::OptionalText }; }
inline ArgSpec optional_flag(std::string key) { return { std::move(key), ArgKind::OptionalFlag }; }
inline ArgSpec texts(std::string key) { return { std::move(key), ArgKind::TextList }; }
inline ArgSpec records(std::string key, std::string record) { return { std::move(key), ArgKind::RecordList, std::move(record) }; }
inline ArgSpec text_map(std::string key) { return { std::move(key), ArgKind::TextMap }; }
inline ArgSpec app() { return { "app", ArgKind::InjectedApp }; }
inline ArgSpec window() { return { "window", ArgKind::InjectedWindow }; }
inline ArgSpec state() { return { "state", ArgKind::InjectedState }; }
}

// The page's commands: each declaration bound together with its handler by
// the subsystem that provides it. A name nobody bound is answered as unknown.
class CommandTable {
public:
    CommandTable();
    // Entries point at their own declarations: a copy would point into the
    // original, a move keeps them.
    CommandTable(CommandTable const&) = delete;
    CommandTable& operator=(CommandTable const&) = delete;
    CommandTable(CommandTable&&) = default;
    CommandTable& operator=(CommandTable&&) = default;

    // Adds a command. Refuses a name already bound, a name that is not a
    // program command (empty, or "group|name", which the framework answers),
    // a key declared twice, and a list of records without its reader.
    [[nodiscard]] Result<void> bind(CommandSpec spec, CommandHandler handler);
    // Set before the commands that read such records are bound.
    void set_record_reader(std::string_view record, RecordReader reader);
    // Called with a window's label when its page is gone (the window closed
    // or its page reloaded), so commands can drop what they kept for it.
    using PageGone = std::function<void(std::string const& window_label)>;
    void on_page_gone(PageGone hook);
    void page_gone(std::string const& window_label) const;

    struct Entry {
        CommandSpec const* spec;
        CommandHandler handler;
    };
    // The bound command of that exact name, or nullptr.
    Entry const* find(std::string_view name) const;
    RecordReader const* record_reader(std::string_view record) const;

private:
    struct Bound {
        CommandSpec spec;
        Entry entry;
    };
    // Node-based, so an entry's spec stays where it is as others are bound.
    std::map<std::string, Bound, std::less<>> m_bound;
    std::map<std::string, RecordReader, std::less<>> m_readers;
    std::vector<PageGone> m_page_gone;
};

}
