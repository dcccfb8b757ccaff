/*
 * Keeps the state of a windowless application: a map of window records and a queue of jobs. The
 * public methods let the driving loop change both, while the overrides serve calls made through
 * App on the same data. Only the queue has a lock, so the records must stay with one thread, and
 * other threads reach it by posting jobs.
 */
#pragma once

#include <host/App.h>
#include <host/ScriptedDialogs.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace pavix::host {

// An application without a display, for pavix-ipc: windows are records,
// window operations and events are printed as JSON lines, dialogs answer
// from the scripted provider.
class HeadlessApp final : public App {
public:
    using LineSink = std::function<void(std::string const&)>;

    HeadlessApp(Settings settings, std::vector<std::string> launch_arguments, LineSink sink);

    struct WindowRecord {
        bool minimized { false };
        bool visible { true };
        bool maximized { false };
    };

    // Opening a label that exists resets its record: a minimized window is no longer minimized.
    void open_window(std::string const& label) { m_windows[label] = {}; }
    void close_window(std::string const& label) { m_windows.erase(label); }
    WindowRecord* window(std::string const& label);

    // Main-thread jobs posted from other threads; run by the ipc loop.
    bool run_one_posted_job(std::chrono::milliseconds wait);
    // Final, as nothing sets the flag back; jobs still queued are dropped without being run.
    void stop_taking_jobs();

protected:
    Result<void> emit_impl(std::string_view event, Json const& payload) override;
    bool has_window_impl(std::string_view label) const override;
    Result<void> set_inner_size_impl(std::string_view label, uint32_t width, uint32_t height) override;
    Result<void> set_outer_position_impl(std::string_view label, int32_t x, int32_t y) override;
    Result<void> center_impl(std::string_view label) override;
    Result<void> unminimize_impl(std::string_view label) override;
    Result<void> show_impl(std::string_view label) override;
    Result<void> set_focus_impl(std::string_view label) override;
    Result<void> maximize_impl(std::string_view label) override;
    Result<bool> is_minimized_impl(std::string_view label) override;
    bool post_to_main_impl(std::function<void()> job) override;
    std::optional<std::string> show_save_dialog_impl(SaveDialogSpec const& spec) override;
    Result<void> spawn_detached_impl(std::vector<std::string> const& argv) override;

private:
    // The details default to an empty object, not null, because their members are walked as an
    // object.
    Result<void> window_op(std::string_view label, char const* op, Json details = Json::object());

    // Called in the caller's thread with no lock held, so a sink shared between threads must do
    // its own locking.
    LineSink m_sink;
    // The transparent comparison lets a string_view label be looked up without building a string.
    std::map<std::string, WindowRecord, std::less<>> m_windows;
    ScriptedDialogs m_dialogs;
    // Guards both m_jobs and m_taking_jobs.
    std::mutex m_jobs_mutex;
    std::condition_variable m_jobs_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_taking_jobs { true };
};

}
