// ProcessDelegateProtocol - what every program's delegate offers; the parts all programs share.
#include "foundations/ProcessDelegateProtocol.h"

#include <algorithm>
#include <thread>

#include "foundations/ApplicationDataContainer.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// Supplies the default behaviour that program delegates inherit. The store getters ask the current
// container on each call, so they follow a container that is replaced and answer empty when there
// is none. The formatter getters forward to static builders, which start from one grouped
// formatter and take their fraction digits from the user defaults. Termination calls pass through
// a shared activity counter, with the last finishing reason kept beside it under its own mutex.
constexpr int maximumLabelDigits = 15;  // beyond this a double shows no further information

int labelDigits(std::string_view key, int least) {
  std::int64_t digits = UserDefaults::standard().integerForKey(key);
  // Clamped as 64 bits before the cast, so a huge setting cannot wrap: 40 gives 15, and -3 gives
  // least.
  return static_cast<int>(std::clamp<std::int64_t>(digits, least, maximumLabelDigits));
}

NumberFormatter groupedFormatter() {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  return formatter;
}

}  // namespace

std::shared_ptr<PersistentStoreCoordinator> ProcessDelegateProtocol::persistentStoreCoordinator() {
  ApplicationDataContainer* container = persistentDataContainer();
  return container ? container->persistentStoreCoordinator() : nullptr;
}

PersistentStore* ProcessDelegateProtocol::persistentStore() {
  ApplicationDataContainer* container = persistentDataContainer();
  return container ? container->persistentStore() : nullptr;
}

std::filesystem::path ProcessDelegateProtocol::URLForStore() {
  ApplicationDataContainer* container = persistentDataContainer();
  return container ? container->URLForStore() : std::filesystem::path();
}

void ProcessDelegateProtocol::lendServicesToStoreOf(ApplicationDataContainer& container) {
  // The container must have its coordinator by now, since the pointer is dereferenced as it comes.
  services_.lendTo(*container.persistentStoreCoordinator());
}

OperationQueue& ProcessDelegateProtocol::defaultOperationQueue() {
  return OperationQueue::defaultQueue();
}

NumberFormatter ProcessDelegateProtocol::xValueFormatter() const {
  return standardXValueFormatter();
}

NumberFormatter ProcessDelegateProtocol::yValueFormatter() const {
  return standardYValueFormatter();
}

NumberFormatter ProcessDelegateProtocol::standardXValueFormatter() {
  NumberFormatter formatter = groupedFormatter();
  formatter.setMinimumIntegerDigits(1);
  // The floor of 1 keeps the maximum from falling below the minimum of one fraction digit set
  // next.
  formatter.setMaximumFractionDigits(labelDigits(xLabelDigitsKey, 1));
  formatter.setMinimumFractionDigits(1);
  return formatter;
}

NumberFormatter ProcessDelegateProtocol::standardYValueFormatter() {
  NumberFormatter formatter = groupedFormatter();
  formatter.setMinimumIntegerDigits(0);
  formatter.setMinimumFractionDigits(0);
  formatter.setMaximumFractionDigits(labelDigits(yLabelDigitsKey, 0));
  return formatter;
}

std::int64_t ProcessDelegateProtocol::maximumNumberOfThreads() const {
  // hardware_concurrency may answer 0 when the count is unknown; max turns that into 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string_view ProcessDelegateProtocol::xmlNameSpaceURI() const {
  return "urn:tessivane:xml:1";
}

void ProcessDelegateProtocol::disableSuddenAndAutomaticTermination(std::string_view reason) {
  terminationActivities_.begin(reason);
}

void ProcessDelegateProtocol::enableSuddenAndAutomaticTermination(std::string_view beganReason,
                                                                  std::string_view finishedReason) {
  {
    // The reason is stored before the activity ends, so whoever sees the counter go idle through
    // this call finds it already there. The lock covers the string alone and is let go before the
    // counter is called.
    std::lock_guard lock(enablingReasonMutex_);
    lastEnablingReason_ = finishedReason;
  }
  terminationActivities_.end(beganReason);
}

std::string ProcessDelegateProtocol::lastTerminationEnablingReason() const {
  // Returns a copy made under the lock, as another thread may replace the string at any time.
  std::lock_guard lock(enablingReasonMutex_);
  return lastEnablingReason_;
}

}  // namespace tessivane
