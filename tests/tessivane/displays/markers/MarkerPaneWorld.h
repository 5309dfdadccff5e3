// MarkerPaneWorld - a collection window over the sequence pane tests' store (residue library lent)
// with a molecular marker group and a marker fragment group to show:
//   the marker group "Serum A" holds "Marker A" (m/z 500.25, charge 2, PEPTIDEK, fragments at
//   300.1 and 450.2), "Marker B" (m/z 610.8, charge 2, SAMPLER, no fragments) and "Marker C"
//   (m/z 720.4, charge 3, ELVISK, fragments at 120.1, 220.2, 320.3 and 420.4);
//   the marker fragment group "Ions" holds fragments at 150.5, 250.5 and 350.5.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtWidgets/QApplication>

#include "platform/core/Uuid.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "support/panes/PaneGridTestWindow.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_Display.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

// The fixture fills a store with one marker group and one fragment group, shows a grid window over
// them and opens panes through the arrangement, as the collection's factory would. SetUp must
// finish the stored objects before the window appears; the open helpers then make a pane, keep its
// manager and view, and let pending events run. Opening another pane of the same kind moves these
// pointers to the new one while the earlier pane stays in the arrangement. TearDown drops the save
// panel hook and closes sheets while the window still exists.
class MarkerPaneWorld : public GridWindowWorld<SequencePaneWorld> {
protected:
  void SetUp() override {
    SequencePaneWorld::SetUp();
    // The kinds have to be registered before a pane is opened or decoded, since the registry is
    // what turns a stored object or an archive into a manager.
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    registerGroupPaneKinds(PaneKindRegistry::shared());
    collection = insert<DataCollection>("DataCollection");
    // The group comes before its markers because marker() attaches each one to serum.
    serum = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    serum->setName("Serum A");
    markerA = marker("Marker A", 500.25, 2, "PEPTIDEK", {300.1, 450.2});
    markerB = marker("Marker B", 610.8, 2, "SAMPLER", {});
    markerC = marker("Marker C", 720.4, 3, "ELVISK", {120.1, 220.2, 320.3, 420.4});
    // The counts are refreshed once all markers have their fragments, which gives 3 markers and 6
    // fragments for the titles.
    serum->refreshMembersCount();
    ions = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
    ions->setName("Ions");
    for (double mz : {150.5, 250.5, 350.5}) ions->addMarkerFragment(fragmentOf(*ions, mz));
    showGridWindow(900, 700);
  }
  void TearDown() override {
    // A test's hook may capture its locals by reference, and these are gone by now, so it is
    // dropped before closing sheets runs further events.
    answerSavePanel = nullptr;
    closeSheets();
    GridWindowWorld::TearDown();
  }

  template <typename T>
  T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    // EXPECT is used because the method returns a value; a failed insertion is recorded and gives
    // null.
    EXPECT_TRUE(object.has_value());
    return object.value_or(nullptr);
  }
  std::shared_ptr<MarkerFragment> fragmentOf(MarkerFragmentGroup& group, double mz) {
    // Each fragment gets a random identifier of its own and the object ID of its group, so the
    // group must be inserted before its fragments are made.
    return std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group.objectID());
  }
  MolecularMarker* marker(const std::string& name, double mz, int charge, const std::string& sequence,
                          const std::vector<double>& fragments) {
    auto* made = insert<MolecularMarker>("MolecularMarker");
    made->setMolecularMarkerGroup(serum);
    auto* group = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
    made->setMarkerFragmentGroup(group);
    made->setName(name);
    made->setMzValue(mz);
    made->setCharge(charge);
    made->setSequence(sequence);
    for (double fragmentMz : fragments) group->addMarkerFragment(fragmentOf(*group, fragmentMz));
    return made;
  }

  // The panes of the collection's factory.
  void openMarkerPane(MolecularMarkerGroup* shown) {
    markerManager = std::dynamic_pointer_cast<MolecularMarker_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = shown}, {}));
    // Null means that no pane was made or that it is of another kind. The fatal check is possible
    // because the helper returns void, and it ends the helper, not the test that called it.
    ASSERT_NE(markerManager, nullptr);
    markerPane = markerManager->markerDisplay();
    ASSERT_NE(markerPane, nullptr);
    QApplication::processEvents();
  }
  void openFragmentPane(MarkerFragmentGroup* shown) {
    fragmentManager = std::dynamic_pointer_cast<MarkerFragmentGroup_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = shown}, {}));
    ASSERT_NE(fragmentManager, nullptr);
    fragmentPane = dynamic_cast<MarkerFragmentGroup_Display*>(fragmentManager->view());
    ASSERT_NE(fragmentPane, nullptr);
    QApplication::processEvents();
  }

  std::vector<std::string> markerNames() const {
    std::vector<std::string> names;
    auto& rows = markerManager->molecularMarkersController();
    // Names are read in the order of the rows, so comparing them checks the sorting as well as the
    // contents.
    for (std::size_t row = 0; row < rows.count(); ++row) names.push_back(markerManager->markerAtRow(row)->name().value_or(""));
    return names;
  }
  // The marker manager can be passed too, as it is also a fragment group manager; its rows are
  // then those of the selected marker.
  static std::vector<double> fragmentMzs(const MarkerFragmentGroup_DisplayManager& manager) {
    std::vector<double> mzs;
    const auto& rows = manager.markerFragmentsController();
    for (std::size_t row = 0; row < rows.count(); ++row) mzs.push_back(rows.objectAtArrangedIndex(row)->mzValue());
    return mzs;
  }

  QDialog* paneSheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  // A sheet on the window takes precedence over one queued without a window; null means that
  // neither is open.
  QDialog* frontSheet() const { return paneSheet() != nullptr ? paneSheet() : appModalSheet(); }
  void closeSheets() {
    // Ending one sheet can bring up the next in the queue, so the loop goes on until none is left.
    // The limit of ten rounds keeps a sheet that does not go away from hanging the tests.
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(1000);
    for (int guard = 0; guard < 10 && paneSheet() != nullptr; ++guard) paneSheet()->done(1000);
    QApplication::processEvents();
  }

  // The stored objects are plain pointers obtained from the context, so one that a test deletes
  // must not be used afterwards.
  MolecularMarkerGroup* serum = nullptr;
  MolecularMarker* markerA = nullptr;
  MolecularMarker* markerB = nullptr;
  MolecularMarker* markerC = nullptr;
  MarkerFragmentGroup* ions = nullptr;
  std::shared_ptr<MolecularMarker_DisplayManager> markerManager;
  // The view is obtained from markerManager and is not owned here; the shared pointer above keeps
  // the manager.
  MolecularMarker_Display* markerPane = nullptr;
  std::shared_ptr<MarkerFragmentGroup_DisplayManager> fragmentManager;
  MarkerFragmentGroup_Display* fragmentPane = nullptr;
};

}  // namespace tessivane::testing
