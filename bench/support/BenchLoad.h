// BenchLoad - the machine's load, printed with each figure: a figure measured while other work
// shares the processors is slower than the code is.
#pragma once

#include <cstddef>

namespace tessivane::bench {

// The one-minute load average (runnable threads), -1 when the system does not tell.
double machineLoad();
// The processor time (user and system) the process has used so far, in seconds: beside the wall
// time of a loaded machine, it shows whether more threads did more work than one.
double processorSeconds();
// The processor time the calling thread has used so far, in seconds: beside a wall time on the
// main thread, it tells the thread's own work from waiting for a processor.
double threadProcessorSeconds();
// How many processors the machine gives threads that only compute, now: that many threads spin for
// a tenth of a second and their processor time is divided by the wall time. On a shared machine it
// is the ceiling of a case's speed-up over one thread, beside the figure.
double availableProcessors(std::size_t threads);

}  // namespace tessivane::bench
