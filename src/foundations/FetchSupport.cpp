// FetchSupport - context utilities of imports and long loops.
#include "foundations/FetchSupport.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/Predicate.h"

namespace tessivane {
namespace {

// Runs work on the context's queue and waits for what it answers.
template <typename Work>
auto onContextQueue(ManagedObjectContext& context, Work work) -> decltype(work()) {
  // The optional lets the block build the answer in place, so the type that work returns needs no
  // default constructor. That type must be an Expected, because a failure to run the block is
  // returned through it as well.
  std::optional<decltype(work())> result;
// GCC 12 at -O2 and above takes the destruction of the moved-from value of work() for a free of an
// object that was never allocated (-Wfree-nonheap-object): a false positive of its flow analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
  Expected<void> ran = context.performAndWait([&] { result.emplace(work()); });
#pragma GCC diagnostic pop
  // Must come before the dereference below: when the block did not run, result is still empty.
  if (!ran) return unexpected(ran.error());
  return std::move(*result);
}

bool isNamedIn(const ManagedObject& object, std::span<const std::string> entityNames) {
  return std::ranges::find(entityNames, object.entity().name()) != entityNames.end();
}

}  // namespace

// The two flag functions go straight to the context on the calling thread, without onContextQueue.
bool isImporting(const ManagedObjectContext& context) { return context.isImporting(); }

void setIsImporting(ManagedObjectContext& context, bool importing) { context.setImporting(importing); }

Expected<ObjectList> fetchObjectsForEntityName(ManagedObjectContext& context, const ObjectList& objects,
                                               std::string_view entityName,
                                               std::vector<std::string> relationshipPathsForPrefetching,
                                               std::optional<SortDescriptor> sortDescriptor) {
  FetchRequest request;
  request.entityName = std::string(entityName);
  // The predicate reads "the object itself is in objects", so the result holds only members of the
  // given list that the fetch on entityName finds.
  request.predicate = Predicate::comparison(Expression::evaluatedObject(), PredicateOperator::in,
                                            Expression::constant(PredicateValue(objects)));
  request.returnsObjectsAsFaults = false;
  request.relationshipKeyPathsForPrefetching = std::move(relationshipPathsForPrefetching);
  // Without a descriptor the request asks for no order, so callers must not expect the order of
  // objects.
  if (sortDescriptor) request.sortDescriptors.push_back(std::move(*sortDescriptor));
  // Only the execution happens on the context's queue; capturing request by reference is sound
  // because the call waits for the block.
  return onContextQueue(context, [&] { return context.executeFetchRequest(request); });
}

Expected<void> refreshAllObjectsForEntityNames(ManagedObjectContext& context,
                                               std::span<const std::string> entityNames) {
  return onContextQueue(context, [&]() -> Expected<void> {
    // The first refresh that fails ends the loop. Objects handled before it stay refreshed, and
    // the pending changes are then not processed.
    for (ManagedObject* object : context.registeredObjects()) {
      if (!isNamedIn(*object, entityNames)) continue;
      Expected<void> refreshed = context.refreshObject(object);
      if (!refreshed) return refreshed;
    }
    return context.processPendingChanges();
  });
}

Expected<FetchRequest> dictionaryIDFetchRequestOnEntityName(const ManagedObjectModel& model,
                                                          std::string_view entityName,
                                                          std::span<const std::string> propertyNames) {
  // Looked up first because the entity decides below which property names can be fetched.
  const EntityDescription* entity = model.entity(entityName);
  if (entity == nullptr)
    return unexpected(Error::notFound(fmt::format("The model has no entity \"{}\"", std::string(entityName))));
  FetchRequest request;
  request.entityName = std::string(entityName);
  request.includesSubentities = false;
  request.resultType = FetchRequest::ResultType::dictionary;
  // Added ahead of the named properties and regardless of them, so an empty propertyNames still
  // gives a valid request for the IDs.
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID("objectID"));
  // Names are checked against attributes and relationships and keep their order; a name given
  // twice is added twice.
  for (const std::string& name : propertyNames)
    if (entity->attribute(name) != nullptr || entity->relationship(name) != nullptr)
      request.propertiesToFetch.push_back(PropertyToFetch::property(name));
  return request;
}

Expected<bool> conditionalSave(ManagedObjectContext& context) {
  return onContextQueue(context, [&]() -> Expected<bool> {
    // Deleted objects are not counted. 600 inserted and 400 updated make 1000, which does not
    // save; one more object does. Counting and saving share one block, so both see the context on
    // its own queue.
    std::size_t changed = context.insertedObjects().size() + context.updatedObjects().size();
    // After false the changes are still pending, so a loop that relies on this function needs a
    // final save of its own for the remainder.
    if (changed <= conditionalSaveThreshold) return false;
    Expected<void> saved = context.save();
    if (!saved) return unexpected(saved.error().withContext("Saving the pending changes failed"));
    return true;
  });
}

}  // namespace tessivane
