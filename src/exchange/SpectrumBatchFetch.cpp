// SpectrumBatchFetch - a batch of a run's spectra loaded for an export in a few statements.
#include "exchange/SpectrumBatchFetch.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

// Loads the objects of ids, all of entityName's tree, with their values in one statement, and with
// prefetch the objects the key paths reach.
Expected<void> fetchEntitySpectra(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids,
                                  std::string_view entityName, std::vector<std::string> prefetch,
                                  std::unordered_map<ManagedObjectID, Spectrum*>& objects) {
  if (ids.empty()) return {};
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::string(entityName)};
  request.predicate = std::move(*predicate);
  request.returnsObjectsAsFaults = false;
  request.relationshipKeyPathsForPrefetching = std::move(prefetch);
  Expected<ObjectList> found = context.executeFetchRequest(request);
  if (!found) return unexpected(found.error());
  for (ManagedObject* object : *found)
    if (auto* spectrum = dynamic_cast<Spectrum*>(object)) objects.emplace(spectrum->objectID(), spectrum);
  return {};
}

}  // namespace

Expected<std::unordered_map<ManagedObjectID, Spectrum*>> fetchSpectraWithValues(ManagedObjectContext& context,
                                                                                std::span<const ManagedObjectID> ids) {
  // Apart, since only the fragment spectra have selections to prefetch.
  std::vector<ManagedObjectID> fragmentIDs;
  std::vector<ManagedObjectID> otherIDs;
  for (const ManagedObjectID& id : ids) {
    const bool fragment = id.entity().relationship(FragmentSpectrum::Keys::precursorSelections) != nullptr;
    (fragment ? fragmentIDs : otherIDs).push_back(id);
  }
  std::unordered_map<ManagedObjectID, Spectrum*> objects;
  if (Expected<void> fetched = fetchEntitySpectra(context, otherIDs, Spectrum::entityName, {}, objects); !fetched)
    return unexpected(fetched.error());
  if (Expected<void> fetched = fetchEntitySpectra(context, fragmentIDs, FragmentSpectrum::entityName,
                                                  {std::string(FragmentSpectrum::Keys::precursorSelections)}, objects);
      !fetched)
    return unexpected(fetched.error());
  return objects;
}

}  // namespace tessivane
