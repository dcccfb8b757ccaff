// The save dialog's hand-over to the main thread when the main thread drops
// the job or takes no more jobs; the normal road runs through pavix-ipc.
#include "SaveDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace pavix;

namespace {

enum class JobFate {
    Refused,
    Dropped,
    RunLater,
};

// An application whose main thread refuses jobs, drops them unrun, or runs
// them on a thread of its own.
class MainThreadStub final : public host::App {
public:
    // Each test sets the fate and the name the dialog answers before any job is posted, since the
    // stub's thread reads `m_chosen_name` later.
    explicit MainThreadStub(JobFate fate, std::string chosen_name = "chosen.txt")
        : App(host::Settings {}, {})
        , m_fate(fate)
        , m_chosen_name(std::move(chosen_name))
    {
    }
    // The join lets a job still running on the stub's thread finish before the members it touches
    // are destroyed; destroying a thread that is still joinable would also end the program. A
    // refused job starts no thread, hence the test.
    ~MainThreadStub() override
    {
        if (m_main.joinable())
            m_main.join();
    }
    int dialogs_shown { 0 };

protected:
    // An accepted job answers true at once and meets its end 20 ms later on `m_main`, when the
    // caller is normally waiting already. One stub can accept one job: assigning over a joinable
    // `m_main` would end the program.
    bool post_to_main_impl(std::function<void()> job) override
    {
        switch (m_fate) {
        case JobFate::Refused:
            return false;
        case JobFate::Dropped:
            // Destroyed on another thread after the caller started waiting.
            m_main = std::thread([job = std::move(job)]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Emptying the function destroys what it captured without ever calling it, and the
                // waiting side must take that as the end of its wait.
                job = nullptr;
            });
            return true;
        case JobFate::RunLater:
            m_main = std::thread([job = std::move(job)] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                job();
            });
            return true;
        }
        return false;
    }
    std::optional<std::string> show_save_dialog_impl(host::SaveDialogSpec const& spec) override
    {
        ++dialogs_shown;
        // For the document /docs/a.md the folder is /docs, so the answer is /docs/chosen.txt.
        return spec.folder.value_or("") + "/" + m_chosen_name;
    }

    Result<void> emit_impl(std::string_view, Json const&) override { return {}; }
    bool has_window_impl(std::string_view) const override { return true; }
    Result<void> set_inner_size_impl(std::string_view, uint32_t, uint32_t) override { return {}; }
    Result<void> set_outer_position_impl(std::string_view, int32_t, int32_t) override { return {}; }
    Result<void> center_impl(std::string_view) override { return {}; }
    Result<void> unminimize_impl(std::string_view) override { return {}; }
    Result<void> show_impl(std::string_view) override { return {}; }
    Result<void> set_focus_impl(std::string_view) override { return {}; }
    Result<void> maximize_impl(std::string_view) override { return {}; }
    Result<bool> is_minimized_impl(std::string_view) override { return false; }

private:
    JobFate m_fate;
    std::string m_chosen_name;
    std::thread m_main;
};

}

TEST(SaveDialogHandOver, EveryFateIsAnswered)
{
    // `answer` is the JSON dump of the path on success, hence its inner quotes, and the error's
    // message otherwise.
    struct Case {
        JobFate fate;
        bool ok;
        std::string answer;
        int dialogs;
    } const cases[] = {
        { JobFate::Refused, false, "the event loop no longer takes jobs", 0 },
        { JobFate::Dropped, false, "receiving on a closed channel", 0 },
        { JobFate::RunLater, true, "\"/docs/chosen.txt\"", 1 },
    };
    for (auto const& c : cases) {
        // A fresh stub for each case starts the dialog count at 0 and joins its thread before the
        // next case.
        MainThreadStub app(c.fate);
        auto result = files::choose_save_path(app, "main", "/docs/a.md");
        EXPECT_EQ(result.has_value(), c.ok);
        EXPECT_EQ(result.has_value() ? result.value().dump() : result.error().message, c.answer);
        EXPECT_EQ(app.dialogs_shown, c.dialogs);
    }
}

TEST(SaveDialogHandOver, AChosenPathThatIsNotUtf8IsRefused)
{
    // The byte 0xFF occurs in no valid UTF-8 text, so this name cannot become a JSON string
    // unnoticed.
    MainThreadStub app(JobFate::RunLater, "a\xFF.txt");
    auto result = files::choose_save_path(app, "main", "/docs/a.md");
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().message, files::CHOSEN_PATH_NOT_UTF8_TEXT);
}
