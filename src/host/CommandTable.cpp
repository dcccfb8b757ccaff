/*
 * Keeps the page's commands by name, each declaration stored beside the handler that answers it.
 * Binding checks the whole declaration before storing anything, so a refused command leaves the
 * table as it was. Lookups hand out pointers into the maps, and the hooks for a lost page run in
 * the order they were added.
 */
#include "CommandTable.h"

namespace pavix {

CommandTable::CommandTable() = default;

CommandSpec inline_command(std::string name, std::vector<ArgSpec> args)
{
    return { std::move(name), std::move(args), CommandMode::Inline };
}

CommandSpec background_command(std::string name, std::vector<ArgSpec> args)
{
    return { std::move(name), std::move(args), CommandMode::Background };
}

Result<void> CommandTable::bind(CommandSpec spec, CommandHandler handler)
{
    if (spec.name.empty() || spec.name.find('|') != std::string::npos)
        return Error { "\"" + spec.name + "\" cannot name a program command" };
    if (m_bound.find(spec.name) != m_bound.end())
        return Error { "the command " + spec.name + " is bound twice" };
    for (size_t i = 0; i < spec.args.size(); ++i) {
        auto const& arg = spec.args[i];
        // Comparing with the earlier arguments is enough to meet each pair once: the third is held
        // against the first and second.
        for (size_t j = 0; j < i; ++j)
            if (spec.args[j].key == arg.key)
                return Error { "the command " + spec.name + " declares the key " + arg.key + " twice" };
        // Looked up now rather than at the first call, so a reader set after this bind comes too
        // late.
        if (arg.kind == ArgKind::RecordList && !record_reader(arg.record))
            return Error { "the command " + spec.name + " reads " + arg.record + " records, which have no reader" };
    }
    if (!handler)
        return Error { "the command " + spec.name + " has no handler" };
    // Copied first, because the declaration is moved away in the same call that needs the name as
    // key.
    auto name = spec.name;
    auto [it, added] = m_bound.emplace(name, Bound { std::move(spec), {} });
    // Filled in after the emplace, since the entry must point at the declaration in its final
    // place inside the map node, not at the parameter.
    it->second.entry = Entry { &it->second.spec, std::move(handler) };
    return {};
}

void CommandTable::set_record_reader(std::string_view record, RecordReader reader)
{
    m_readers[std::string(record)] = std::move(reader);
}

void CommandTable::on_page_gone(PageGone hook)
{
    m_page_gone.push_back(std::move(hook));
}

void CommandTable::page_gone(std::string const& window_label) const
{
    for (auto const& hook : m_page_gone)
        hook(window_label);
}

CommandTable::Entry const* CommandTable::find(std::string_view name) const
{
    auto it = m_bound.find(name);
    return it == m_bound.end() ? nullptr : &it->second.entry;
}

RecordReader const* CommandTable::record_reader(std::string_view record) const
{
    auto it = m_readers.find(record);
    return it == m_readers.end() ? nullptr : &it->second;
}

}
