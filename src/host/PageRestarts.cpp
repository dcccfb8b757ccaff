/*
 * Compares each page end with the one before it, under 60 seconds being too soon; giving up is
 * permanent.
 */
#include "PageRestarts.h"

namespace pavix::host {

PageRestarts::Action PageRestarts::page_ended(Clock::time_point now)
{
    if (m_gave_up)
        return Action::Nothing;
    bool again_soon = m_ended_before && now - m_last_end < LOOP_WINDOW;
    m_ended_before = true;
    m_last_end = now;
    if (!again_soon)
        return Action::Reload;
    m_gave_up = true;
    return Action::ShowMessage;
}

}
