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
    std::string_view key;
    ArgKind kind;
    // For RecordList: the record type whose reader decodes each element.
    std::string_view record {};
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

// Reads one element of a list-of-records argument; the error is the
// decoder's detail text.
using RecordReader = std::function<Result<std::any>(Json const&)>;

struct CommandSpec {
    std::string_view name;
    std::vector<ArgSpec> args;
    CommandMode mode;
};

// The fixed table of the page's commands with their argument lists and
// modes, and the handlers bound to them. A command without a handler is
// answered as an unknown name, so subsystems only add handlers.
class CommandTable {
public:
    CommandTable();

    static std::vector<CommandSpec> const& specs();
    static CommandSpec const* find_spec(std::string_view name);

    // Binds a handler to a command of the table; refuses unknown names and a
    // second binding (returns false).
    bool bind(std::string_view name, CommandHandler handler);
    void set_record_reader(std::string_view record, RecordReader reader);

    struct Entry {
        CommandSpec const* spec;
        CommandHandler handler;
    };
    // The bound command of that exact name, or nullptr.
    Entry const* find(std::string_view name) const;
    RecordReader const* record_reader(std::string_view record) const;

private:
    std::map<std::string, Entry, std::less<>> m_bound;
    std::map<std::string, RecordReader, std::less<>> m_readers;
};

}
