// QuantifiedObjectTimes - the time at which a quantified object's normalisation applies.
#include "stored/groups/QuantifiedObjectTimes.h"

#include <atomic>

#include "stored/markers/MarkerQuantityTimes.h"

namespace tessivane {
namespace {
std::atomic<const QuantifiedObjectTimes*> installedTimes{nullptr};
}

const QuantifiedObjectTimes* QuantifiedObjectTimes::installed() {
  const QuantifiedObjectTimes* times = installedTimes.load();
  return times != nullptr ? times : &MarkerQuantityTimes::shared();
}
void QuantifiedObjectTimes::install(const QuantifiedObjectTimes* times) { installedTimes.store(times); }

}  // namespace tessivane
