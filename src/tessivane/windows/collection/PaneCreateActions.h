// PaneCreateActions - the View menu's actions of a collection window's grid: each creates the data
// object of a new pane and hands it to the grid controller, whose display factory makes the pane
// (and for most kinds takes the object into the collection).
//
// The actions that store an object insert it into the main context (left unsaved), set its
// attributes and add it to the collection's relationship: sequences (a new top row), normalisation
// groups ("Normalization Ion Group", normalised by total ion count as the user default says), ion
// groups (then "dataLibraryChanged" is posted once the main queue is idle, with the group's ID),
// chromatogram groups (added to the collection after the pane; without a store an alert, and
// nothing is created), molecular reference groups, marker fragment groups, protein groups
// ("ProteinGroup"), marker groups ("MarkerGroup") and search groups ("Database Search Group"). The
// others show what exists: the precursor table of a run with fragment spectra (the active pane's
// run at its place, else the collection's first such run), the map of the active spectrum's or
// precursor table's run, an alignment of the active group's or map's runs, a text of the
// collection, an empty data graph. "Show All Views" shows the hidden panes.
//
// Without a grid or a collection every action is disabled and does nothing; without a store the
// actions that store an object do nothing (a log line; the chromatogram group's alert). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/framework/RepresentedObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class DataCollection;
class DataCollectionGraphicsViewController;
class DataGraphObject;
class DisplayPane;
class ManagedObject;
class ManagedObjectContext;

class PaneCreateActions {
public:
  static constexpr std::string_view showAllViews = "showAllViews:";
  static constexpr std::string_view createSequenceView = "createSequenceView:";
  static constexpr std::string_view createPrecursorView = "createPrecursorView:";
  static constexpr std::string_view createChromatogramMapView = "createChromatogramMapView:";
  static constexpr std::string_view createChromatogramAlignmentView = "createChromatogramAlignmentView:";
  static constexpr std::string_view createNormalizationGroupView = "createNormalizationGroupView:";
  static constexpr std::string_view createIonGroupView = "createIonGroupView:";
  static constexpr std::string_view createChromatogramGroupView = "createChromatogramGroupView:";
  static constexpr std::string_view createTextView = "createTextView:";
  static constexpr std::string_view createDataGraphView = "createDataGraphView:";
  static constexpr std::string_view createMolecularReferenceView = "createMolecularReferenceView:";
  static constexpr std::string_view createFragmentIonView = "createFragmentIonView:";
  static constexpr std::string_view createProteinGroupView = "createProteinGroupView:";
  static constexpr std::string_view createMolecularMarkerView = "createMolecularMarkerView:";
  static constexpr std::string_view createDatabaseGroupView = "createDatabaseGroupView:";

  static constexpr std::string_view noChromatogramGroupMessage = "No chromatogram group created.";
  static constexpr std::string_view noChromatogramGroupInformation =
      "The file required to generate the chromatogram group could not be created.";
  static constexpr std::string_view normalizationGroupName = "Normalization Ion Group";
  static constexpr std::string_view proteinGroupName = "ProteinGroup";
  static constexpr std::string_view markerGroupName = "MarkerGroup";
  static constexpr std::string_view searchGroupName = "Database Search Group";
  static constexpr std::string_view normalizationByTotalIonCountKey = "chromatogramNormalizationByTotalIonCount";

  // What the actions use beyond the grid; each has a default (the main context of the grid's panes,
  // the posting on the main queue, an alert on the grid's window).
  struct Services {
    std::function<ManagedObjectContext*()> mainContext;
    std::function<void(const std::vector<ManagedObjectID>& inserted)> announceInsertedObjects;
    std::function<void(std::string_view message, std::string_view information)> showAlert;
  };

  // The View menu's selectors, in menu order with their titles.
  struct MenuEntry {
    std::string_view selector;
    const char* title;
  };
  static std::span<const MenuEntry> menuEntries();

  PaneCreateActions();
  ~PaneCreateActions();

  void setGrid(DataCollectionGraphicsViewController* grid);
  Services& services() { return services_; }

  bool respondsTo(std::string_view selector) const { return isMenuAction(selector); }
  // Whether selector is one of the View menu's actions of this table.
  static bool isMenuAction(std::string_view selector);
  bool validateMenuItem(std::string_view selector) const;
  // Performs an enabled action; a disabled one does nothing.
  void perform(std::string_view selector);
  // A data graph of a copy of the objects; nothing for none.
  void addDataGraphViewForData(const std::vector<std::shared_ptr<DataGraphObject>>& objects);

private:
  DataCollection* collection() const;
  ManagedObjectContext* storeContext() const;
  DisplayPane* activePane() const;
  Chromatogram* precursorRun(bool* atActivePane) const;
  Chromatogram* runOfActivePane() const;
  ChromatogramAlignment* alignmentOfActivePane(bool performing) const;
  // Inserts an object of entityName, lets fill set it up and join the collection; nullptr when refused.
  ManagedObject* insert(std::string_view entityName, const std::function<bool(ManagedObject&, DataCollection&)>& fill) const;
  void show(const RepresentedObject& object, Value::Dictionary context = {}) const;
  void showPrecursorTable() const;
  void insertChromatogramGroup() const;
  void insertIonGroup() const;
  void showAllHiddenViews() const;

  QPointer<DataCollectionGraphicsViewController> grid_;
  Services services_;
};

}  // namespace tessivane
