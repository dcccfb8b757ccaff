#pragma once

#include <host/App.h>

#include <memory>

namespace pavix {
class Dispatcher;
}

namespace pavix::host {

class AssetStore;

struct GtkAppOptions {
    // Lets WebKitWebDriver drive the windows (the --automation flag).
    bool automation { false };
};

// Opens the X11 display for GTK. False when there is none; GTK's own
// complaints stay off standard error, so the caller reports it in one line.
bool open_display(int* argc, char*** argv);

// The application on GTK 3 and WebKitGTK: windows with one web view each,
// the embedded assets on the pavix:// scheme, the page bridge, framework
// commands checked against the capability, events and dialogs.
class GtkApp final : public App {
public:
    GtkApp(Settings settings, std::vector<std::string> launch_arguments, Dispatcher& dispatcher, AssetStore& assets, GtkAppOptions options);
    ~GtkApp() override;

    // Creates the configured window "main" showing index.html.
    Result<void> open_main_window();

    // Runs the event loop until the last window has closed or the process
    // is asked to stop.
    void run();

    struct Impl;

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

private:
    std::unique_ptr<Impl> m_impl;
};

}
