// BenchLoad - the machine's load, printed with each figure: a figure measured while other work
// shares the processors is slower than the code is.
#pragma once

namespace tessivane::bench {

// The one-minute load average (runnable threads), -1 when the system does not tell.
double machineLoad();
// The processor time (user and system) the process has used so far, in seconds: beside the wall
// time of a loaded machine, it shows whether more threads did more work than one.
double processorSeconds();
// The processor time the calling thread has used so far, in seconds: beside a wall time on the
// main thread, it tells the thread's own work from waiting for a processor.
double threadProcessorSeconds();

}  // namespace tessivane::bench
