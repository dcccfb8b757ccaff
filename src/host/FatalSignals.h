#pragma once

namespace pavix::host {

// On a fatal signal (a bad memory access, an abort, an illegal instruction)
// writes the signal and a backtrace to standard error, then ends the process
// by the same signal, so a crash leaves a trace in the log that ran it.
void report_fatal_signals();

}
