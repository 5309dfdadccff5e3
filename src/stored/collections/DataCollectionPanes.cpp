// DataCollectionPanes - the panes a data collection asks about, registered per context.
#include "stored/collections/DataCollectionPanes.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessivane {
namespace {

// Stands in where nothing is registered, so that callers of of() can use the result without a null
// test.
class NullPanes final : public DataCollectionPanes {
public:
  std::size_t visiblePaneCount(const DataCollection&) const override { return 0; }
  std::size_t hiddenPaneCount(const DataCollection&) const override { return 0; }
  void collectionWillSave(DataCollection&) override {}
  void dataLibraryObjectsWillBeDeleted(DataCollection&, const std::vector<ManagedObject*>&) override {}
  void removeAllPanesForDataObject(DataCollection&, ManagedObject&, bool) override {}
};

// The context is an address to compare with, neither owned nor dereferenced here; the entry shares
// ownership of the panes.
struct Registered {
  const ManagedObjectContext* context;
  std::shared_ptr<DataCollectionPanes> panes;
  std::uint64_t token;
};

struct Registry {
  std::mutex mutex;
  std::vector<Registered> entries;
  std::uint64_t nextToken = 1;
};

Registry& registry() {
  static Registry* shared = new Registry();  // outlives every token, also at exit
  return *shared;
}

}  // namespace

// The lock covers the search, not the use of the result: the reference is good only while
// something, such as the registration, keeps the panes alive.
DataCollectionPanes& DataCollectionPanes::of(const ManagedObjectContext& context) {
  static NullPanes nullPanes;
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  // The last registration wins; the entry keeps the panes alive while the token lasts.
  for (auto entry = shared.entries.rbegin(); entry != shared.entries.rend(); ++entry)
    if (entry->context == &context) return *entry->panes;
  return nullPanes;
}

Subscription DataCollectionPanes::registerForContext(const ManagedObjectContext& context,
                                                     std::shared_ptr<DataCollectionPanes> panes) {
  // Refusing null here is what lets of() dereference an entry's panes unchecked.
  if (!panes) return Subscription();
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  const std::uint64_t token = shared.nextToken++;
  shared.entries.push_back({&context, std::move(panes), token});
  // Removes by token and not by context. If A and then B are registered for one context, ending B
  // brings A back, while ending A leaves B in place.
  return Subscription([token] {
    Registry& entries = registry();
    std::lock_guard lock(entries.mutex);
    std::erase_if(entries.entries, [token](const Registered& entry) { return entry.token == token; });
  });
}

}  // namespace tessivane
