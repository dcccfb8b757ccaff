#pragma once

#include <base/Json.h>
#include <base/Result.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pavix::host {

using FrameworkDone = std::function<void(Result<Json>)>;

// One allowed call of a framework command ("group|name").
struct FrameworkCall {
    std::string const& window_label;
    std::string const& command;
    Json const& args;
};

// Answers through `done` exactly once, now or later (a dialog), on the main thread.
using FrameworkHandler = std::function<void(FrameworkCall const&, FrameworkDone)>;
// One that answers before it returns.
using FrameworkFunction = std::function<Result<Json>(FrameworkCall const&)>;

// The framework commands a host provides, by exact name.
class FrameworkTable {
public:
    // Refuses a name that is already there.
    [[nodiscard]] Result<void> add(std::string_view name, FrameworkHandler handler);
    [[nodiscard]] Result<void> add(std::string_view name, FrameworkFunction function);

    FrameworkHandler const* find(std::string_view name) const;

private:
    std::map<std::string, FrameworkHandler, std::less<>> m_handlers;
};

}
