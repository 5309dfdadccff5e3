// PaneRequests - what a pane hands on once it has understood a gesture or a drop: one small request
// per kind of work, a value naming what the work needs. The pane keeps the gesture's side (what a
// drop means, the questions it asks, the alerts it shows) and the requests do the work: two panes
// linked, a stored relationship set, a dragged pane's object quantified or characterised in runs,
// runs, search results and protein groups added to the groups that hold them,
// a pane opened in the grid of another. A request whose objects are gone by the time it is handed
// on (a question answered after the pane or the object went) is refused and changes nothing.
//
// A pane finds the application's requests (StorePaneRequests) in its PaneEnvironment, a collection's
// list in the environment of its window. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QPointer>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane {

class DisplayPane;
class DisplayPane_DisplayManager;
class PeptideQuantification;

// A link of kind from source to target (filed with both).
struct LinkPanesRequest {
  QPointer<DisplayPane_DisplayManager> source;
  QPointer<DisplayPane_DisplayManager> target;
  LinkKind kind;
};

// A stored relationship of object set to linked; an empty linked removes it.
struct LinkObjectsRequest {
  enum class Relation {
    referencesOfRun,      // object a run, linked its molecular reference group
    runOfPrecursorLists,  // object a precursor list group, linked its run
    runOfMap,             // object a stored map, linked the run it shows
    normProteinIDOfRun,   // object a run, linked the protein identification its quantities are normed by
    normProteinOfRun,     // object a run, linked the protein its quantities are normed by
  };
  Relation relation;
  ManagedObjectHandle object;
  ManagedObjectHandle linked;
};

// The peptides of what source shows (a search result, search group or protein group) quantified in
// run (empty: none), which the object is linked to. Where no pane is dragged (source empty), object,
// the dragged stored object, links itself.
struct QuantifyPeptidesRequest {
  QPointer<DisplayPane_DisplayManager> source;
  ManagedObjectHandle run;
  bool deletingCurrentQuantities;
  bool keepRetentionTimesStatic;
  ManagedObjectHandle object = {};
};

// The ions of what source shows (an ion group) quantified in run (empty: none); without source,
// those of the ion group object.
struct QuantifyIonsRequest {
  QPointer<DisplayPane_DisplayManager> source;
  ManagedObjectHandle run;
  bool deletingCurrentQuantities;
  ManagedObjectHandle object = {};
};

// The markers of what source shows (a marker group) characterised in runs; without source, those
// of the marker group object.
struct CharacterizeMarkersRequest {
  QPointer<DisplayPane_DisplayManager> source;
  std::vector<ManagedObjectHandle> runs;
  bool deletingCurrentSpectra;
  ManagedObjectHandle object = {};
};

// The runs added to group, each it does not hold yet.
struct AddRunsToGroupRequest {
  ManagedObjectHandle group;
  std::vector<ManagedObjectHandle> runs;
};

// The peptides of object (a search result, search group or protein group) quantified in every run
// of group. The dragged pane source links its own object when it can (ChromatogramGroupLinkable),
// so that it adds its quantity columns when the quantification ends; otherwise object links itself,
// and started is told the quantification it started (nullptr: none), for a caller that waits on
// its end.
struct QuantifyPeptidesInGroupRequest {
  QPointer<DisplayPane_DisplayManager> source;
  ManagedObjectHandle object;
  ManagedObjectHandle group;
  bool deletingCurrentQuantities;
  bool keepRetentionTimesStatic;
  std::function<void(std::shared_ptr<PeptideQuantification> started)> started = {};
};

// The search result result added to the search group group; added runs once the group holds it
// (the addition may end later).
struct AddResultToSearchGroupRequest {
  ManagedObjectHandle group;
  ManagedObjectHandle result;
  std::function<void()> added;
};

// The protein group group added to the groups of collection.
struct AddProteinGroupToCollectionRequest {
  ManagedObjectHandle collection;
  ManagedObjectHandle group;
};

// The ions of object (an ion group) quantified in every run of group, by the dragged pane source
// when it links its own object (ChromatogramGroupLinkable).
struct QuantifyIonsInGroupRequest {
  QPointer<DisplayPane_DisplayManager> source;
  ManagedObjectHandle object;
  ManagedObjectHandle group;
  bool deletingCurrentQuantities;
};

// A pane of dataObject, made with context (its place, its kind of view), in the grid that shows
// nextTo.
struct OpenPaneRequest {
  QPointer<DisplayPane> nextTo;
  RepresentedObject dataObject;
  Value::Dictionary context;
};

class PaneRequests {
public:
  virtual ~PaneRequests() = default;

  // Whether the link was registered (a delegate of either end may refuse it).
  virtual bool linkPanes(LinkPanesRequest request) const = 0;
  // Whether the relationship was set; false for objects of other kinds than the relation's.
  virtual bool linkObjects(LinkObjectsRequest request) const = 0;
  // True when the quantification started, false when source (or object) shows nothing it
  // quantifies that way or is gone, the error a started link told.
  [[nodiscard]] virtual Expected<bool> quantifyPeptides(QuantifyPeptidesRequest request) const = 0;
  [[nodiscard]] virtual Expected<bool> quantifyIons(QuantifyIonsRequest request) const = 0;
  // False when source (or object) shows no marker group.
  virtual bool characterizeMarkers(CharacterizeMarkersRequest request) const = 0;
  // False, changing nothing, when group or one of runs is gone or of another kind.
  virtual bool addRunsToGroup(AddRunsToGroupRequest request) const = 0;
  // True when the quantification started, false when group or object is gone, the error the link
  // told (an object of another kind tells one too).
  [[nodiscard]] virtual Expected<bool> quantifyPeptidesInGroup(QuantifyPeptidesInGroupRequest request) const = 0;
  // False when group or object is gone or object is no ion group, the error the link told.
  [[nodiscard]] virtual Expected<bool> quantifyIonsInGroup(QuantifyIonsInGroupRequest request) const = 0;
  // False, with added never run, when group or result is gone or of another kind.
  virtual bool addResultToSearchGroup(AddResultToSearchGroupRequest request) const = 0;
  // False when collection or group is gone or of another kind, or the group could not join.
  virtual bool addProteinGroupToCollection(AddProteinGroupToCollectionRequest request) const = 0;
  // The manager of the new pane; nullptr when nextTo is in no grid or no kind shows dataObject.
  virtual std::shared_ptr<DisplayPane_DisplayManager> openPane(OpenPaneRequest request) const = 0;
};

}  // namespace tessivane
