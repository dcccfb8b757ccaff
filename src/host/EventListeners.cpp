/*
 * Counts, for each window, how often its page listens for an event. Listening and its reverse
 * change one count, and entries that reach zero are removed together with windows left empty, so
 * the map holds just what is in use. Forgetting a window drops its counts at once, however high
 * they are.
 */
#include "EventListeners.h"

namespace pavix::host {

void EventListeners::listen(std::string_view window_label, std::string_view event)
{
    auto window = m_windows.find(window_label);
    if (window == m_windows.end())
        window = m_windows.emplace(std::string(window_label), std::map<std::string, int, std::less<>> {}).first;
    auto count = window->second.find(event);
    if (count == window->second.end())
        window->second.emplace(std::string(event), 1);
    else
        ++count->second;
}

void EventListeners::unlisten(std::string_view window_label, std::string_view event)
{
    // An unknown window or event is ignored, so taking back more listens than were made does no
    // harm to the counts.
    auto window = m_windows.find(window_label);
    if (window == m_windows.end())
        return;
    auto count = window->second.find(event);
    if (count == window->second.end())
        return;
    // After two listens the first call leaves 1 and the event stays; the second reaches 0 and
    // removes it.
    if (--count->second <= 0)
        window->second.erase(count);
    if (window->second.empty())
        m_windows.erase(window);
}

void EventListeners::forget_window(std::string_view window_label)
{
    auto window = m_windows.find(window_label);
    if (window != m_windows.end())
        m_windows.erase(window);
}

bool EventListeners::listening(std::string_view window_label, std::string_view event) const
{
    auto window = m_windows.find(window_label);
    if (window == m_windows.end())
        return false;
    auto count = window->second.find(event);
    return count != window->second.end() && count->second > 0;
}

std::vector<std::string> EventListeners::windows_listening(std::string_view event) const
{
    std::vector<std::string> labels;
    // The map is sorted by label, which gives the result its order.
    for (auto const& [label, events] : m_windows) {
        auto count = events.find(event);
        if (count != events.end() && count->second > 0)
            labels.push_back(label);
    }
    return labels;
}

}
