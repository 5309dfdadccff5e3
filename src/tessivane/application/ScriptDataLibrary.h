// ScriptDataLibrary - the data library as scripts see it: the nine element lists of stored objects
// that scripts may address, the references of their elements, and what scripted work asks of the
// application (blocks run after a delay, whether operations started by scripts are running).
//
// Every list but the runs is fetched anew at each access. The runs are kept from their first use
// and fetched again only when the kept list is empty, or when a reference is asked for a run it
// lacks; runs deleted or marked for deletion meanwhile leave the kept list at its next access.
// A fetch that fails gives an empty list.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

class ActivityCounter;
class DelayedTaskScheduler;
class ManagedObject;
class ManagedObjectContext;

class ScriptDataLibrary {
public:
  // One element list: its key, the entity of its elements (exactly that entity unless
  // includesSubentities), the filter, the order (by name, or by object ID) and the property by
  // which a name reference finds an element.
  struct ElementList {
    std::string_view key;
    std::string_view entityName;
    bool includesSubentities = false;
    std::string_view predicate;  // a predicate format; empty: every object
    bool ordersByName = false;
    std::string_view nameProperty;
  };

  static constexpr std::string_view delegateContainerKey = "delegateContainer";
  static constexpr std::string_view sortedChromatogramsKey = "sortedChromatograms";

  static std::span<const ElementList> elementLists();
  // The list of key, or nullptr.
  static const ElementList* elementListForKey(std::string_view key);
  // The list whose elements are of the entity itself (a sub-entity has none), or nullptr.
  static const ElementList* elementListForEntity(std::string_view entityName);
  // The answer to a key that names no list: the lists there are.
  static std::string unknownListMessage(std::string_view key);

  // The text that shows how a script reaches the data library.
  static std::string_view dataLibraryAccessDescription();
  // The data library's own reference: index 0 of the application's "delegateContainer".
  static ScriptSpecifier objectSpecifier();
  // The elements of the application's "delegateContainer": the data library's reference when
  // there is a library, else none.
  static std::vector<ScriptSpecifier> delegateContainer(const ScriptDataLibrary* library);

  // Lends the main context, the counter of operations that scripts started and the scheduler of
  // delayed blocks; all outlive the library.
  ScriptDataLibrary(ManagedObjectContext& context, const ActivityCounter& scriptOperationCounter,
                    DelayedTaskScheduler& scheduler);

  // The elements of the list of key; none for a key that names no list.
  ObjectList elements(std::string_view key);
  void setSortedChromatograms(const ObjectList& chromatograms);

  // The reference of object within its list: none for an object of an entity without a list, or
  // one that its list does not hold.
  std::optional<ScriptSpecifier> objectSpecifierForObject(ManagedObject& object);
  // The name by which a name reference finds object (its list's name property); none when the
  // object has no list or no such text.
  static std::optional<std::string> elementName(ManagedObject& object);

  // Whether operations started by script commands are still running.
  bool isScriptInitiatedOperation() const;
  // Runs block on the main thread after delaySeconds (whole nanoseconds, truncated; a negative or
  // undefined delay as none). An empty block is skipped when the time comes.
  void performBlockAfterDelay(std::function<void()> block, double delaySeconds);

private:
  ObjectList fetch(const ElementList& list);
  ObjectList keptChromatograms();

  ManagedObjectContext& context_;
  const ActivityCounter& scriptOperationCounter_;
  DelayedTaskScheduler& scheduler_;
  // IDs, not objects: a run deleted meanwhile is found missing rather than touched.
  std::vector<ManagedObjectID> keptChromatograms_;
};

}  // namespace tessivane
