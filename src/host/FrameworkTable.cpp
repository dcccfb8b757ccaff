/*
 * Stores framework commands in one form, handlers that answer through a callback, and finds them
 * by exact name.
 */
#include "FrameworkTable.h"

namespace pavix::host {

Result<void> FrameworkTable::add(std::string_view name, FrameworkHandler handler)
{
    if (m_handlers.find(name) != m_handlers.end())
        return Error { "the framework command " + std::string(name) + " is already there" };
    m_handlers.emplace(std::string(name), std::move(handler));
    return {};
}

Result<void> FrameworkTable::add(std::string_view name, FrameworkFunction function)
{
    // Wraps the function in a handler that calls done before returning, so callers need not tell
    // the two kinds apart.
    return add(name, FrameworkHandler([function = std::move(function)](FrameworkCall const& call, FrameworkDone done) { done(function(call)); }));
}

FrameworkHandler const* FrameworkTable::find(std::string_view name) const
{
    auto it = m_handlers.find(name);
    return it == m_handlers.end() ? nullptr : &it->second;
}

}
