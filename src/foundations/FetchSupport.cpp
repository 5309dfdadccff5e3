// FetchSupport - context utilities of long imports and loops.
#include "foundations/FetchSupport.h"

#include <fmt/format.h>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/Predicate.h"

namespace tessivane {

Expected<ObjectList> fetchObjectsForEntityName(ManagedObjectContext& context, const ObjectList& objects,
                                               std::string_view entityName,
                                               std::vector<std::string> relationshipPathsForPrefetching,
                                               std::optional<SortDescriptor> sortDescriptor) {
  FetchRequest request;
  request.entityName = std::string(entityName);
  request.predicate = Predicate::comparison(Expression::evaluatedObject(), PredicateOperator::in,
                                            Expression::constant(PredicateValue(objects)));
  request.returnsObjectsAsFaults = false;
  request.relationshipKeyPathsForPrefetching = std::move(relationshipPathsForPrefetching);
  if (sortDescriptor) request.sortDescriptors.push_back(std::move(*sortDescriptor));
  return context.executeFetchRequest(request);
}

Expected<FetchRequest> dictionaryIDFetchRequestOnEntityName(const ManagedObjectModel& model,
                                                          std::string_view entityName,
                                                          std::span<const std::string> propertyNames) {
  const EntityDescription* entity = model.entity(entityName);
  if (entity == nullptr)
    return unexpected(Error::notFound(fmt::format("The model has no entity \"{}\"", std::string(entityName))));
  FetchRequest request;
  request.entityName = std::string(entityName);
  request.includesSubentities = false;
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID("objectID"));
  for (const std::string& name : propertyNames)
    if (entity->attribute(name) != nullptr || entity->relationship(name) != nullptr)
      request.propertiesToFetch.push_back(PropertyToFetch::property(name));
  return request;
}

Expected<bool> conditionalSave(ManagedObjectContext& context) {
  std::size_t changed = context.insertedObjects().size() + context.updatedObjects().size();
  if (changed <= conditionalSaveThreshold) return false;
  Expected<void> saved = context.save();
  if (!saved) return unexpected(saved.error().withContext("Saving the pending changes failed"));
  return true;
}

}  // namespace tessivane
