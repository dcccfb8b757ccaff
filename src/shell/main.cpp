// The editor's entry: assembles the application in a fixed order and runs
// its event loop. A second launch hands its arguments to the running
// instance before any display is opened, and ends with exit code 0.

#include <files/DirectorySearchState.h>
#include <host/Assets.h>
#include <host/Dispatcher.h>
#include <host/FatalSignals.h>
#include <host/SingleInstance.h>
#include <host/Process.h>
#include <host/TaskPool.h>
#include <host/gtk/GtkApp.h>
#include <shell/LaunchPaths.h>
#include <shell/MainWindowRestore.h>
#include <shell/ShellCommands.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <pthread.h>
#include <unistd.h>

using namespace pavix;

namespace {

constexpr int EXIT_START_FAILED = 101;
constexpr size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

// What the program carries compiled in and hands to the host: the embedded
// front end (the window, identity and capability are constants of the host).
struct AppContext {
    std::unique_ptr<host::AssetStore> assets;
};

struct ContextJob {
    std::unique_ptr<AppContext> context;
    bool failed { false };
};

void* build_app_context(void* data)
{
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), "app-context");
    try {
        auto context = std::make_unique<AppContext>();
        context->assets = std::make_unique<host::AssetStore>(host::embedded_asset_table());
        if (!context->assets->contains("/index.html"))
            job->failed = true;
        else
            job->context = std::move(context);
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack.
int build_context_on_thread(ContextJob& job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attributes, CONTEXT_STACK_BYTES) == 0
        && pthread_create(&thread, &attributes, build_app_context, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        std::fputs("pavix: unable to create thread with 8MiB stack\n", stderr);
        return EXIT_START_FAILED;
    }
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) {
        std::fputs("pavix: creating the generated application context panicked\n", stderr);
        return EXIT_START_FAILED;
    }
    return 0;
}

std::string working_folder()
{
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}

int main(int argc, char** argv)
{
    host::ignore_broken_pipe_signal();
    host::report_fatal_signals();
    std::vector<std::string> launch;
    host::GtkAppOptions options;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (i > 0 && argument == "--automation") {
            options.automation = true;
            continue;
        }
        launch.emplace_back(argument);
    }
    auto settings = host::Settings::load_from_environment();

    // 1. The command handler: the table of the page's commands and the runtime
    // of its background commands.
    CommandTable table;
    if (auto bound = register_all_commands(table); bound.is_error()) {
        std::fprintf(stderr, "pavix: error while running the application: %s\n", bound.error().message.c_str());
        return EXIT_START_FAILED;
    }
    host::TaskPool pool;

    // 2. Single instance. The hand-over names this launch's own executable
    // first, since argv[0] is often a bare name, so the running instance
    // can tell it from a file argument.
    host::Handover handover { launch, working_folder() };
    if (auto executable = current_executable_path(); executable && !handover.arguments.empty())
        handover.arguments[0] = executable->string();
    std::unique_ptr<host::SingleInstance> instance;
    if (auto folder = host::instance_folder(host::APP_IDENTIFIER); folder.has_value()) {
        auto role = host::SingleInstance::start(folder.value(), handover, instance);
        if (role.has_value() && role.value() == host::SingleInstance::Role::HandedOver)
            return 0;
        if (role.is_error())
            std::fprintf(stderr, "pavix: single instance unavailable: %s\n", role.error().message.c_str());
    } else {
        std::fprintf(stderr, "pavix: single instance unavailable: %s\n", folder.error().message.c_str());
    }

    // 3. Managed state: the directory-search counters.
    DirectorySearchState search_state;
    Dispatcher dispatcher(table, pool, search_state);

    // 4-6. Dialogs, the file-access scope and the setup hook belong to the
    // host, which is made once the display is open.

    // 8. The application context.
    ContextJob job;
    if (int failed = build_context_on_thread(job))
        return failed;

    // 9. Run.
    if (!host::open_display(&argc, &argv)) {
        std::fputs("pavix: cannot open the X11 display; set DISPLAY to a running X server\n", stderr);
        return EXIT_START_FAILED;
    }
    {
        host::GtkApp app(std::move(settings), launch, dispatcher, *job.context->assets, options);
        if (auto opened = app.open_main_window(); opened.is_error()) {
            std::fprintf(stderr, "pavix: error while running the application: %s\n", opened.error().message.c_str());
            return EXIT_START_FAILED;
        }
        if (instance) {
            instance->set_handler([&app](host::Handover second) {
                app.post_to_main([&app, second = std::move(second)] { on_second_instance(app, second.arguments, second.working_folder); });
            });
        }
        restore_main_window(app);
        app.run();
        // No second launch and no background command reaches a host that
        // is going away.
        instance.reset();
        pool.shutdown();
    }
    return 0;
}
