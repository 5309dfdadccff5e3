// BenchLoad - the machine's load, printed with each figure: a figure measured while other work
// shares the processors is slower than the code is.
#pragma once

namespace tessivane::bench {

// The one-minute load average (runnable threads), -1 when the system does not tell.
double machineLoad();

}  // namespace tessivane::bench
