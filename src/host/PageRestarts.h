#pragma once

#include <chrono>

namespace pavix::host {

// What a window does when the process that runs its page ends: it reloads
// the page, unless the page ended within a short time after the last reload
// too, which would be a loop; then it shows a plain message once, and after
// that does nothing more.
class PageRestarts {
public:
    using Clock = std::chrono::steady_clock;
    enum class Action { Reload, ShowMessage, Nothing };

    static constexpr auto LOOP_WINDOW = std::chrono::seconds(60);

    Action page_ended(Clock::time_point now);

private:
    bool m_ended_before { false };
    bool m_gave_up { false };
    Clock::time_point m_last_end {};
};

}
