/*
 * Answers dialogs from a JSON script and logs each request. One mutex covers logging, rereading
 * the script and advancing the counters, so concurrent dialogs never take the same answer.
 */
#include "ScriptedDialogs.h"

#include <fstream>
#include <sstream>

namespace pavix::host {

ScriptedDialogs::ScriptedDialogs(std::string script_file, std::string log_file)
    : m_script_file(std::move(script_file))
    , m_log_file(std::move(log_file))
{
}

Json ScriptedDialogs::answer(std::string const& kind, Json const& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_log_file.empty()) {
        std::ofstream log(m_log_file, std::ios::app);
        Json line = Json::object();
        line.set("kind", kind);
        line.set("request", request);
        log << line.dump() << '\n';
    }
    // The script is read at every dialog, so a test may write or extend it
    // while the program runs.
    {
        std::ifstream file(m_script_file, std::ios::binary);
        std::stringstream buffer;
        buffer << file.rdbuf();
        auto parsed = json_parse(buffer.str());
        m_script = parsed.has_value() ? parsed.release_value() : Json();
    }
    // Counters outlive each reread, so answers appended later follow those already used: after two
    // "open" dialogs the next takes index 2. Kinds other than "open" and "save" share the message
    // counter.
    size_t* used = kind == "open" ? &m_used_open : kind == "save" ? &m_used_save : &m_used_message;
    Json const* answers = m_script.get(kind);
    if (!answers || !answers->is_array() || *used >= answers->as_array().size())
        return Json();
    return answers->as_array()[(*used)++];
}

}
