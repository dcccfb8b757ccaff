#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pavix::host {

// Which events each window's page listens for, with the number of listens.
// A window's page gets an event only while it listens for it; a new page
// (a reload, a new document, a closed window) starts with none.
class EventListeners {
public:
    void listen(std::string_view window_label, std::string_view event);
    // Takes back one listen; the event is gone when none is left.
    void unlisten(std::string_view window_label, std::string_view event);
    void forget_window(std::string_view window_label);

    bool listening(std::string_view window_label, std::string_view event) const;
    // Every window that listens for `event`, in label order.
    std::vector<std::string> windows_listening(std::string_view event) const;

private:
    std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> m_windows;
};

}
