/*
 * Feeds made-up times to the restart rule and compares the whole list of answers, so no test has
 * to wait.
 */
#include <host/PageRestarts.h>

#include <gtest/gtest.h>

using namespace pavix::host;
using Action = PageRestarts::Action;

TEST(PageRestarts, ReloadsUnlessThePageEndsAgainSoon)
{
    auto start = PageRestarts::Clock::time_point {} + std::chrono::hours(1);
    // Gaps count from the previous end: 61 seconds reloads and 59 gives the message. In the last
    // row 70 reloads, and 100 is only 30 after it, so the message follows.
    struct Case {
        char const* name;
        std::vector<std::chrono::seconds> ends;
        std::vector<Action> actions;
    } cases[] = {
        { "once", { std::chrono::seconds(0) }, { Action::Reload } },
        { "twice, far apart", { std::chrono::seconds(0), std::chrono::seconds(61), std::chrono::seconds(200) }, { Action::Reload, Action::Reload, Action::Reload } },
        { "twice in a short time", { std::chrono::seconds(0), std::chrono::seconds(5) }, { Action::Reload, Action::ShowMessage } },
        { "on after the message", { std::chrono::seconds(0), std::chrono::seconds(59), std::chrono::seconds(60), std::chrono::seconds(500) },
            { Action::Reload, Action::ShowMessage, Action::Nothing, Action::Nothing } },
        // Counted from the last end, not the first.
        { "a slow series, then a quick one", { std::chrono::seconds(0), std::chrono::seconds(70), std::chrono::seconds(100) },
            { Action::Reload, Action::Reload, Action::ShowMessage } },
    };
    for (auto const& c : cases) {
        // Each case needs a fresh object, since the last end and the giving up are remembered
        // between calls.
        PageRestarts restarts;
        std::vector<Action> actions;
        for (auto at : c.ends)
            actions.push_back(restarts.page_ended(start + at));
        EXPECT_EQ(actions, c.actions) << c.name;
    }
}
