#include <host/FatalSignals.h>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace pavix::host {

namespace {

constexpr int FATAL_SIGNALS[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr int MAX_FRAMES = 64;

void write_text(char const* text)
{
    auto ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Only async-signal-safe calls here: write, backtrace (its library is
// loaded before the first signal), sigaction, sigprocmask, raise and _exit.
void on_fatal_signal(int signal)
{
    write_text("pavix: fatal signal ");
    char const* name = sigabbrev_np(signal);
    write_text(name ? name : "?");
    write_text("; backtrace:\n");
    void* frames[MAX_FRAMES];
    int count = backtrace(frames, MAX_FRAMES);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The engine's own handler may be the one installed, calling this one
    // in turn: put back the default action and end the process by the signal.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    ::sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}

void report_fatal_signals()
{
    // The first call loads the unwinder, which must not happen inside the handler.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : FATAL_SIGNALS)
        ::sigaction(signal, &action, nullptr);
}

}
