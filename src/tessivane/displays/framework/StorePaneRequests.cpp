/*
 * Carries out what panes ask for by resolving the handles in a request to stored objects of the
 * expected class, then calling the matching setter, link function or pane arrangement. Where a
 * request can carry a source pane, that pane is tried first and the stored object is used
 * otherwise. Requests that change a group or a relation resolve all their handles before the first
 * change, so a bad handle leaves the data as it was. Answers of type Expected keep an error apart
 * from a plain false, which means that nothing was started or linked.
 */
#include "tessivane/displays/framework/StorePaneRequests.h"

#include <algorithm>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"

namespace tessivane {

namespace {
// A handle made of an object its context no longer holds; an empty handle names nothing and is
// not gone.
bool isGone(const ManagedObjectHandle& handle) { return !handle.isEmpty() && handle.get() == nullptr; }

// The object of handle as a T; false when the handle names something else. An empty handle
// answers nullptr.
template <typename T>
bool readLinked(const ManagedObjectHandle& handle, T*& linked) {
  linked = handle.as<T>();
  // An empty handle and one of another class both leave linked at nullptr; isEmpty tells the
  // deliberate "no object" from a mismatch.
  return handle.isEmpty() || linked != nullptr;
}

// The setter passed in fixes both classes, so a new relation needs only its case in linkObjects.
// With referencesOfRun, an object that is a Chromatogram and an empty linked handle, the setter is
// called with nullptr; a linked handle of another class answers false and the setter is not
// called.
template <typename Owner, typename Linked>
bool setRelation(const LinkObjectsRequest& request, void (Owner::*set)(Linked*)) {
  auto* owner = request.object.as<Owner>();
  Linked* linked = nullptr;
  if (owner == nullptr || !readLinked(request.linked, linked)) return false;
  (owner->*set)(linked);
  return true;
}
}  // namespace

bool StorePaneRequests::linkPanes(LinkPanesRequest request) const {
  if (request.source == nullptr || request.target == nullptr) return false;
  return Link::make(request.source, request.target)->registerForLink(LinkKinds::value(request.kind), true);
}

bool StorePaneRequests::linkObjects(LinkObjectsRequest request) const {
  if (isGone(request.linked)) return false;
  // There is no default case, so compilers can warn when a new Relation is left out; a value
  // outside the enumeration falls through to false.
  switch (request.relation) {
    case LinkObjectsRequest::Relation::referencesOfRun: return setRelation(request, &Chromatogram::setMolecularReferenceGroup);
    case LinkObjectsRequest::Relation::runOfPrecursorLists: return setRelation(request, &PrecursorListGroup::setChromatogram);
    case LinkObjectsRequest::Relation::runOfMap: return setRelation(request, &ChromatogramMap::setChromatogram);
    case LinkObjectsRequest::Relation::normProteinIDOfRun: return setRelation(request, &Chromatogram::setNormProteinID);
    case LinkObjectsRequest::Relation::normProteinOfRun: return setRelation(request, &Chromatogram::setNormProtein);
  }
  return false;
}

Expected<bool> StorePaneRequests::quantifyPeptides(QuantifyPeptidesRequest request) const {
  // The conversion below gives nullptr for an empty handle and for a vanished run alike. Without
  // this check a run deleted in the meantime would be passed on as if the request had named no
  // run.
  if (isGone(request.run)) return false;
  auto* run = request.run.as<Chromatogram>();
  if (request.source != nullptr)
    return linkQuantitiesOfSourceToChromatogram(*request.source, run, request.deletingCurrentQuantities,
                                                request.keepRetentionTimesStatic);
  // Without a source pane the object may be nullptr too; it is handed on unchecked, so the link
  // function decides what that means.
  return linkQuantitiesOfObjectToChromatogram(request.object.get(), run, request.deletingCurrentQuantities,
                                              request.keepRetentionTimesStatic);
}

Expected<bool> StorePaneRequests::quantifyIons(QuantifyIonsRequest request) const {
  // The same distinction as in quantifyPeptides: no run is passed on, a vanished run is refused.
  if (isGone(request.run)) return false;
  auto* run = request.run.as<Chromatogram>();
  if (request.source != nullptr)
    return linkIonsOfSourceToChromatogram(*request.source, run, request.deletingCurrentQuantities);
  return linkIonsOfObjectToChromatogram(request.object.get(), run, request.deletingCurrentQuantities);
}

bool StorePaneRequests::characterizeMarkers(CharacterizeMarkersRequest request) const {
  std::vector<Chromatogram*> runs;
  for (const ManagedObjectHandle& handle : request.runs) {
    auto* run = handle.as<Chromatogram>();
    // One handle that is not a run refuses the whole request, before any marker is characterised.
    // An empty list is not refused here and goes on as an empty vector.
    if (run == nullptr) return false;
    runs.push_back(run);
  }
  if (request.source != nullptr)
    return characterizeMarkersOfSource(*request.source, runs, request.deletingCurrentSpectra);
  return characterizeMarkersOfObject(request.object.get(), runs, request.deletingCurrentSpectra);
}

bool StorePaneRequests::addRunsToGroup(AddRunsToGroupRequest request) const {
  auto* group = request.group.as<ChromatogramGroup>();
  if (group == nullptr) return false;
  // The members are read once, before the loop, and the group is changed only after every handle
  // has resolved.
  const std::vector<Chromatogram*> members = group->chromatograms();
  std::vector<Chromatogram*> added;
  for (const ManagedObjectHandle& handle : request.runs) {
    auto* run = handle.as<Chromatogram>();
    if (run == nullptr) return false;
    // Skips runs already in the group and repeats within the request: with members A and B, a
    // request for B, C, C adds just C.
    if (std::ranges::find(members, run) == members.end() && std::ranges::find(added, run) == added.end()) added.push_back(run);
  }
  if (!added.empty()) group->addChromatograms(added);
  // Also true when nothing had to be added, because the group then already holds every run asked
  // for.
  return true;
}

Expected<bool> StorePaneRequests::quantifyPeptidesInGroup(QuantifyPeptidesInGroupRequest request) const {
  auto* runs = request.group.as<ChromatogramGroup>();
  ManagedObject* object = request.object.get();
  // The stored object is required even when the source pane does the linking below.
  if (runs == nullptr || object == nullptr) return false;
  // A null source and a pane that is not linkable both fail this cast, and the stored object is
  // tried instead.
  if (auto* linkable = dynamic_cast<ChromatogramGroupLinkable*>(request.source.data()))
    return linkAnswer([&](Error* error) {
      return linkable->linkToChromatogramGroup(runs, request.deletingCurrentQuantities, request.keepRetentionTimesStatic, error);
    });
  // Starts out as an error, so that an object of none of the three classes below is answered as
  // unsupported and not as false.
  Expected<std::shared_ptr<PeptideQuantification>> started = unexpected(Error::unsupported("nothing to link"));
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(object))
    started = result->linkToChromatogramGroup(runs, request.deletingCurrentQuantities, request.keepRetentionTimesStatic);
  else if (auto* join = dynamic_cast<DatabaseSearchJoin*>(object))
    started = join->linkToChromatogramGroup(runs, request.deletingCurrentQuantities, request.keepRetentionTimesStatic);
  else if (auto* proteins = dynamic_cast<ProteinGroup*>(object))
    started = proteins->linkToChromatogramGroup(runs, request.deletingCurrentQuantities, request.keepRetentionTimesStatic);
  if (!started) return unexpected(started.error());
  // Runs before the null test, so the callback must accept a null quantification, for which the
  // answer is false. It is not called on an error or when the source pane did the linking.
  if (request.started) request.started(*started);
  return *started != nullptr;
}

Expected<bool> StorePaneRequests::quantifyIonsInGroup(QuantifyIonsInGroupRequest request) const {
  auto* runs = request.group.as<ChromatogramGroup>();
  ManagedObject* object = request.object.get();
  if (runs == nullptr || object == nullptr) return false;
  if (auto* linkable = dynamic_cast<ChromatogramGroupLinkable*>(request.source.data()))
    return linkable->linkToChromatogramGroup(runs, request.deletingCurrentQuantities);
  auto* ions = dynamic_cast<IonGroup*>(object);
  // An object of another class is a plain false here, whereas quantifyPeptidesInGroup answers an
  // error for it.
  if (ions == nullptr) return false;
  Expected<std::shared_ptr<IonQuantification>> started = ions->linkToChromatogramGroup(runs, request.deletingCurrentQuantities);
  if (!started) return unexpected(started.error());
  return *started != nullptr;
}

bool StorePaneRequests::addResultToSearchGroup(AddResultToSearchGroupRequest request) const {
  auto* join = request.group.as<DatabaseSearchJoin>();
  auto* result = request.result.as<DatabaseSearchResult>();
  if (join == nullptr || result == nullptr) return false;
  // True says only that the addition was handed over; its outcome comes through the added
  // callback, which is not called when a handle was refused above.
  join->addDatabaseSearchResultToJoinWithCompletionHandler(result, std::move(request.added));
  return true;
}

bool StorePaneRequests::addProteinGroupToCollection(AddProteinGroupToCollectionRequest request) const {
  auto* collection = request.collection.as<DataCollection>();
  auto* group = request.group.as<ProteinGroup>();
  if (collection == nullptr || group == nullptr) return false;
  return collection->mutableProteinGroups().insert(group).has_value();
}

std::shared_ptr<DisplayPane_DisplayManager> StorePaneRequests::openPane(OpenPaneRequest request) const {
  PaneGridHost* host = request.nextTo != nullptr ? request.nextTo->gridHost() : nullptr;
  // nextTo only selects the grid: its position is not passed on, so the arrangement chooses the
  // place. A pane outside any grid opens nothing.
  if (host == nullptr) return nullptr;
  return host->arrangement().addViewControllerForDataObject(request.dataObject, request.context);
}

}  // namespace tessivane
