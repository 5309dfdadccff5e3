// BenchLoad - the machine's load.
#include "support/BenchLoad.h"

#include <cstdlib>

namespace tessivane::bench {

double machineLoad() {
  double averages[1] = {0};
  return getloadavg(averages, 1) == 1 ? averages[0] : -1;
}

}  // namespace tessivane::bench
