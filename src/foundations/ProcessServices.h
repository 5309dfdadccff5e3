// ProcessServices - what a program lends the code it runs: its main context, the data library,
// the default operation queue, the report sink, the number of threads work may be sliced into, the
// registries it fills at start and the bounds it keeps for the whole process. Each program makes one
// at start from its delegate and hands it to the operations and exchange objects it makes; the code
// of stored objects reaches it through the coordinator of their store (lentTo / of).
//
// A small value: copies share the same delegate and the same process-wide state. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <typeindex>
#include <typeinfo>

namespace tessivane {

class DataLibrary;
class ManagedObjectContext;
class OperationQueue;
class PersistentStoreCoordinator;
class ProcessDelegateProtocol;
class ReportSink;
class UserInteraction;

class ProcessServices {
public:
  // Requires: delegate outlives every copy, and every store it is lent to.
  explicit ProcessServices(ProcessDelegateProtocol& delegate);

  ProcessDelegateProtocol& delegate() const { return *delegate_; }
  ManagedObjectContext& mainContext() const;
  // Null until the program has a store.
  DataLibrary* dataLibrary() const;
  OperationQueue& defaultQueue() const;
  ReportSink& reportSink() const;
  UserInteraction& userInteraction() const;
  // The number of slices parallel work is cut into: at least 1.
  std::int64_t threadCount() const;

  // Bounds the measures of precursor candidates that run at once to one per processor: a worker
  // waiting for its scratch context gives its place on the queue to the next operation, so without
  // it every list a display asks for would measure at once, each on a connection of its own.
  std::counting_semaphore<>& candidateMeasureSlots() const;

  // The program's registry of type Registry (default-constructible, thread-safe), made empty at its
  // first use and filled by the program at start. One per delegate, so that two delegates of one
  // process (the tests of a suite, each with its own) never see each other's registrations. A
  // registry keeps no copy of these services: they hold it.
  template <typename Registry>
  Registry& registry() const {
    return *static_cast<Registry*>(
        registryOfType(typeid(Registry), [] { return std::static_pointer_cast<void>(std::make_shared<Registry>()); }));
  }

  // Lends these services to the code that works on the objects of coordinator's store.
  void lendTo(PersistentStoreCoordinator& coordinator) const;
  // The services lent to coordinator's store, or to the store under context; none when none were.
  static std::optional<ProcessServices> of(const PersistentStoreCoordinator& coordinator);
  static std::optional<ProcessServices> of(const ManagedObjectContext& context);
  // The same for the context of an object, which is null once the object has left it: none then.
  static std::optional<ProcessServices> of(const ManagedObjectContext* context);
  // The data library of the services lent to the store under context; null when none were lent or
  // they have none.
  static DataLibrary* dataLibraryOf(const ManagedObjectContext* context);

private:
  struct ProcessWide;

  void* registryOfType(std::type_index type, std::shared_ptr<void> (*make)()) const;

  ProcessDelegateProtocol* delegate_;
  std::shared_ptr<ProcessWide> processWide_;
};

}  // namespace tessivane
