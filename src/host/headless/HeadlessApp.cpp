/*
 * Answers the host's requests with records in memory and JSON lines passed to a sink, so that
 * nothing is drawn. Window operations go through window_op, which checks the label before it
 * prints; apart from unminimize they leave the record as it was. Jobs from other threads pass
 * through a locked queue and run in whichever thread calls run_one_posted_job, until
 * stop_taking_jobs closes the queue.
 */
#include "HeadlessApp.h"

namespace pavix::host {

// The base takes the settings by move before the members are built, so the dialog settings are
// read through this->settings(); the bare name would be the moved-from parameter.
HeadlessApp::HeadlessApp(Settings settings, std::vector<std::string> launch_arguments, LineSink sink)
    : App(std::move(settings), std::move(launch_arguments))
    , m_sink(std::move(sink))
    , m_dialogs(this->settings().get_or("dialog.script", ""), this->settings().get_or("dialog.log", ""))
{
    m_windows["main"] = {};
}

// The pointer stays good while other windows open or close, since map nodes do not move, and
// dangles once this label is closed.
HeadlessApp::WindowRecord* HeadlessApp::window(std::string const& label)
{
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : &it->second;
}

// An unknown label is an error and prints nothing. Resizing "main" to 800 by 600 prints one object
// with window, op, width and height.
Result<void> HeadlessApp::window_op(std::string_view label, char const* op, Json details)
{
    if (!has_window_impl(label))
        return Error { "window not found" };
    Json line = Json::object();
    line.set("window", std::string(label));
    line.set("op", op);
    for (auto& member : details.as_object())
        line.set(member.first, member.second);
    m_sink(line.dump());
    return {};
}

Result<void> HeadlessApp::emit_impl(std::string_view event, Json const& payload)
{
    Json line = Json::object();
    line.set("event", std::string(event));
    line.set("payload", payload);
    m_sink(line.dump());
    return {};
}

bool HeadlessApp::has_window_impl(std::string_view label) const
{
    return m_windows.find(label) != m_windows.end();
}

Result<void> HeadlessApp::set_inner_size_impl(std::string_view label, uint32_t width, uint32_t height)
{
    Json details = Json::object();
    details.set("width", width);
    details.set("height", height);
    return window_op(label, "set_inner_size", std::move(details));
}

Result<void> HeadlessApp::set_outer_position_impl(std::string_view label, int32_t x, int32_t y)
{
    Json details = Json::object();
    details.set("x", x);
    details.set("y", y);
    return window_op(label, "set_outer_position", std::move(details));
}

Result<void> HeadlessApp::center_impl(std::string_view label)
{
    return window_op(label, "center");
}

Result<void> HeadlessApp::unminimize_impl(std::string_view label)
{
    // The record changes before the line is printed, so a later is_minimized_impl gives false. An
    // unknown label changes nothing here and gets its error from window_op.
    if (auto* record = m_windows.count(std::string(label)) ? &m_windows.find(label)->second : nullptr)
        record->minimized = false;
    return window_op(label, "unminimize");
}

Result<void> HeadlessApp::show_impl(std::string_view label)
{
    return window_op(label, "show");
}

Result<void> HeadlessApp::set_focus_impl(std::string_view label)
{
    return window_op(label, "set_focus");
}

Result<void> HeadlessApp::maximize_impl(std::string_view label)
{
    return window_op(label, "maximize");
}

Result<bool> HeadlessApp::is_minimized_impl(std::string_view label)
{
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return Error { "window not found" };
    return it->second.minimized;
}

bool HeadlessApp::post_to_main_impl(std::function<void()> job)
{
    // The flag is tested and the job queued under one lock, so no job can slip in after
    // stop_taking_jobs has cleared the queue.
    std::lock_guard lock(m_jobs_mutex);
    if (!m_taking_jobs)
        return false;
    m_jobs.push_back(std::move(job));
    m_jobs_ready.notify_one();
    return true;
}

bool HeadlessApp::run_one_posted_job(std::chrono::milliseconds wait)
{
    std::function<void()> job;
    {
        std::unique_lock lock(m_jobs_mutex);
        // The predicate covers a job posted before the wait began as well as spurious wakeups;
        // false means the time ran out with the queue empty.
        if (!m_jobs_ready.wait_for(lock, wait, [this] { return !m_jobs.empty(); }))
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    // Run with the lock released: a job that posts another would otherwise deadlock on the mutex.
    job();
    return true;
}

void HeadlessApp::stop_taking_jobs()
{
    std::lock_guard lock(m_jobs_mutex);
    m_taking_jobs = false;
    m_jobs.clear();
}

std::optional<std::string> HeadlessApp::show_save_dialog_impl(SaveDialogSpec const& spec)
{
    Json request = Json::object();
    request.set("window", spec.window_label);
    request.set("proposedName", spec.proposed_name ? Json(*spec.proposed_name) : Json());
    request.set("folder", spec.folder ? Json(*spec.folder) : Json());
    request.set("filters", dialog_filters_json(spec.filters));
    Json line = Json::object();
    line.set("dialog", "save");
    line.set("request", request);
    m_sink(line.dump());
    Json answer = m_dialogs.enabled() ? m_dialogs.answer("save", request) : Json();
    // Null, any other non-string answer and a disabled script all count as a cancelled dialog.
    if (!answer.is_string())
        return std::nullopt;
    return answer.as_string();
}

Result<void> HeadlessApp::spawn_detached_impl(std::vector<std::string> const& argv)
{
    // Programs are recorded, never started, unless an opener is configured.
    Json list = Json::array();
    for (auto const& arg : argv)
        list.push(Json(arg));
    Json line = Json::object();
    line.set("spawn", std::move(list));
    m_sink(line.dump());
    // Only the exact text "1" starts the program; unset or "true" ends in success with just the
    // printed line.
    if (settings().get("spawn.real") == std::optional<std::string>("1"))
        return App::spawn_detached_impl(argv);
    return {};
}

}
