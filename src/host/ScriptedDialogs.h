#pragma once

#include <base/Json.h>

#include <mutex>
#include <optional>
#include <string>

namespace pavix::host {

// Dialog answers for tests. The file named by the "dialog.script" setting
// holds {"open": [...], "save": [...], "message": [...]}: each dialog of that
// kind takes the next answer (a path, a list of paths, null for cancel, or a
// button result). Every dialog shown is appended as one JSON line to the file
// named by "dialog.log", when set.
class ScriptedDialogs {
public:
    ScriptedDialogs(std::string script_file, std::string log_file);

    bool enabled() const { return !m_script_file.empty(); }

    // The next answer for a dialog of `kind`, after logging `request`; null
    // when the script has no answer left.
    Json answer(std::string const& kind, Json const& request);

private:
    std::mutex m_mutex;
    std::string m_script_file;
    std::string m_log_file;
    Json m_script;
    size_t m_used_open { 0 };
    size_t m_used_save { 0 };
    size_t m_used_message { 0 };
};

}
