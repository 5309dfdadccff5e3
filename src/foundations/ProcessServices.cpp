// ProcessServices - what a program lends the code it runs.
#include "foundations/ProcessServices.h"

#include <algorithm>
#include <any>
#include <map>
#include <mutex>
#include <thread>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

// Answers questions about the running program by forwarding them to its delegate, and keeps the
// state common to all copies in one shared block. Constructing from a delegate makes a new block,
// while copying shares the existing one. lendTo attaches the services to a coordinator; the of
// overloads go from context to coordinator to services and give nothing at the first missing link.
struct ProcessServices::ProcessWide {
  // hardware_concurrency may return 0 when the count is unknown, and a semaphore starting at 0
  // would block its first acquire.
  std::counting_semaphore<> candidateMeasureSlots{
      std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(std::thread::hardware_concurrency()))};
  std::mutex registriesMutex;
  std::map<std::type_index, std::shared_ptr<void>> registries;
};

ProcessServices::ProcessServices(ProcessDelegateProtocol& delegate)
    : delegate_(&delegate), processWide_(std::make_shared<ProcessWide>()) {}

ManagedObjectContext& ProcessServices::mainContext() const {
  return delegate_->managedObjectContext();
}

DataLibrary* ProcessServices::dataLibrary() const {
  return delegate_->dataLibrary();
}

OperationQueue& ProcessServices::defaultQueue() const {
  return delegate_->defaultOperationQueue();
}

ReportSink& ProcessServices::reportSink() const {
  return delegate_->reportSink();
}

UserInteraction& ProcessServices::userInteraction() const {
  return delegate_->userInteraction();
}

std::int64_t ProcessServices::threadCount() const {
  // A delegate answer of 0 or -2 becomes 1; processWorkerCount casts this to an unsigned type,
  // where a negative would turn huge.
  return std::max<std::int64_t>(delegate_->maximumNumberOfThreads(), 1);
}

std::counting_semaphore<>& ProcessServices::candidateMeasureSlots() const {
  return processWide_->candidateMeasureSlots;
}

void* ProcessServices::registryOfType(std::type_index type, std::shared_ptr<void> (*make)()) const {
  std::lock_guard lock(processWide_->registriesMutex);
  // A type asked for the first time gets an empty pointer here, which make fills under the same
  // lock, so concurrent first calls share one registry. The mutex is not recursive: a registry's
  // constructor must not ask these services for a registry.
  std::shared_ptr<void>& registry = processWide_->registries[type];
  if (!registry) registry = make();
  return registry.get();
}

void ProcessServices::lendTo(PersistentStoreCoordinator& coordinator) const {
  coordinator.setLentServices(*this);
}

std::optional<ProcessServices> ProcessServices::of(const PersistentStoreCoordinator& coordinator) {
  const std::any lent = coordinator.lentServices();
  // This form of any_cast gives null for an empty or differently typed any instead of throwing.
  if (const ProcessServices* services = std::any_cast<ProcessServices>(&lent)) return *services;
  return std::nullopt;
}

std::optional<ProcessServices> ProcessServices::of(const ManagedObjectContext& context) {
  const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (coordinator == nullptr) return std::nullopt;
  return of(*coordinator);
}

std::optional<ProcessServices> ProcessServices::of(const ManagedObjectContext* context) {
  if (context == nullptr) return std::nullopt;
  return of(*context);
}

DataLibrary* ProcessServices::dataLibraryOf(const ManagedObjectContext* context) {
  const std::optional<ProcessServices> services = of(context);
  return services ? services->dataLibrary() : nullptr;
}

}  // namespace tessivane
