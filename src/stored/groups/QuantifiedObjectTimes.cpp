// QuantifiedObjectTimes - the time at which a quantified object's normalisation applies.
#include "stored/groups/QuantifiedObjectTimes.h"

#include <atomic>

namespace tessivane {
namespace {
std::atomic<const QuantifiedObjectTimes*> installedTimes{nullptr};
}

const QuantifiedObjectTimes* QuantifiedObjectTimes::installed() { return installedTimes.load(); }
void QuantifiedObjectTimes::install(const QuantifiedObjectTimes* times) { installedTimes.store(times); }

}  // namespace tessivane
