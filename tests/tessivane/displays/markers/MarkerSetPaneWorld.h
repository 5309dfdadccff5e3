// MarkerSetPaneWorld - the marker pane world with marker sets over two runs and a reference group:
//   the group "Serum A" has the sets "Alpha" (Marker B) and "Beta" (Marker A and Marker C), and is
//   linked to "Run 1" and "Run 2"; markers are quantified by MS:
//   in Run 1 Marker A has 1 000 000, Marker B -500 and Marker C 3 000 (all acceptable), and one of
//   Marker A's two fragments is correlated; in Run 2 every fragment of Markers A and C is.
//   So in Run 1 "Beta" has 501 500 (detection orange) and "Alpha" 0 (red); in Run 2 "Beta" is
//   green and "Alpha" red, both with 0.
//   The reference group "Heavy" holds "Lys8" (K, 8 neutrons) and "Arg10" (R, 10 neutrons).
#pragma once

#include <memory>
#include <string>

#include <QtWidgets/QApplication>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerPaneWorld.h"
#include "tessivane/displays/markers/MolecularMarkerSet_Display.h"
#include "tessivane/displays/markers/MolecularMarkerSet_DisplayManager.h"
#include "tessivane/displays/markers/MolecularReference_Display.h"
#include "tessivane/displays/markers/MolecularReference_DisplayManager.h"

namespace tessivane::testing {

// Builds a small stored object graph on top of the base marker world and offers helpers that open
// a pane on it and read back the rows its controllers hold. SetUp runs the base first, since the
// serum group, the markers and the context come from there, and then fills this class's own
// pointers in the order in which the helpers read them. The graph is saved before a test body
// starts. The manager and pane pointers stay null until a test calls the matching open function,
// so the name readers need openSetPane to have succeeded.
class MarkerSetPaneWorld : public MarkerPaneWorld {
protected:
  void SetUp() override {
    MarkerPaneWorld::SetUp();
    // The switch lives in the process-wide defaults and not in this world, so TearDown sets it to
    // false again; otherwise later tests in the same process would still find it on.
    ASSERT_TRUE(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(true)).has_value());
    run1 = insert<Chromatogram>("Chromatogram");
    run1->setChromatogramName("Run 1");
    run2 = insert<Chromatogram>("Chromatogram");
    run2->setChromatogramName("Run 2");
    for (Chromatogram* run : {run1, run2}) ASSERT_TRUE(serum->mutableChromatograms().insert(run).has_value());
    alpha = set("Alpha", {markerB});
    beta = set("Beta", {markerA, markerC});
    // quantity() writes into run1, so the run must exist by now. The 501 500 expected for "Beta"
    // is the mean of its two members: (1 000 000 + 3 000) / 2.
    quantity(*markerA, 1000000.0);
    quantity(*markerB, -500.0);
    quantity(*markerC, 3000.0);
    // Only the first fragment gets a time in Run 1, which leaves Marker A partly correlated there,
    // while the loop below covers every fragment in Run 2.
    markerA->markerFragmentGroup()->fragmentList().front()->setCorrelationBasedTimeIn(12.3, run1);
    for (MolecularMarker* marker : {markerA, markerC})
      for (const std::shared_ptr<MarkerFragment>& fragment : marker->markerFragmentGroup()->fragmentList())
        fragment->setCorrelationBasedTimeIn(20.0, run2);
    serum->refreshMembersCount();
    // The group has to be assigned before the two reference() calls, which read this member to
    // place what they make.
    heavy = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    heavy->setName("Heavy");
    lys8 = reference("Lys8", "K", 8, 8.0142);
    arg10 = reference("Arg10", "R", 10, 10.0083);
    ASSERT_TRUE(context().save().has_value());
  }
  void TearDown() override {
    ASSERT_TRUE(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(false)).has_value());
    MarkerPaneWorld::TearDown();
  }

  // EXPECT is used because googletest's ASSERT macros need a void function, and this one returns
  // the new set. A failed insert is reported, but the set still comes back without that marker.
  MarkerSet* set(const std::string& name, std::initializer_list<MolecularMarker*> members) {
    auto* made = insert<MarkerSet>("MarkerSet");
    made->setName(name);
    made->setMolecularMarkerGroup(serum);
    for (MolecularMarker* marker : members) EXPECT_TRUE(made->mutableMolecularMarkers().insert(marker).has_value());
    return made;
  }
  // A failed assertion leaves only this helper: the caller carries on with the test already marked
  // as failed. The volume is marked acceptable for -500 too, so poor quality cannot be the reason
  // why "Alpha" reads 0.
  void quantity(MolecularMarker& marker, double value) {
    Expected<std::shared_ptr<IonVolume>> volume = marker.setIonVolumeValueWithTypeOfQuantificationInChromatogram(value, 1, *run1, std::nullopt);
    ASSERT_TRUE(volume.has_value() && *volume != nullptr);
    (*volume)->setAcceptableQuality(true);
  }
  // Searches the library linearly, skips null entries and returns the first residue with that
  // code, or null if there is none.
  std::shared_ptr<Residue> residueOfCode(const std::string& code) {
    for (const std::shared_ptr<Residue>& residue : residueLibrary().residues())
      if (residue != nullptr && residue->code() == code) return residue;
    return nullptr;
  }
  // The residue is stored as a keyed archive of the library's object, not as a link to it. For a
  // code the library lacks, the reference is still made, just without a residue.
  MolecularReference* reference(const std::string& name, const std::string& code, int neutrons, double deltaMass) {
    auto* made = insert<MolecularReference>("MolecularReference");
    made->setName(name);
    made->setMolecularReferenceGroup(heavy);
    if (std::shared_ptr<Residue> residue = residueOfCode(code))
      made->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(*residue)});
    made->setNumberOfNeutrons(neutrons);
    made->setDeltaMass(deltaMass);
    return made;
  }

  // The group is opened with an explicit view name in the context, whereas the reference pane
  // below needs none. Should the arrangement answer with another kind of manager, the cast gives
  // null and the assertion reports it. Pending Qt events are run last, so a test sees the pane
  // after they have been handled.
  void openSetPane() {
    const Value::Dictionary context{{"typeOfView", Value(std::string(MolecularMarkerSet_DisplayManager::viewNib))}};
    setManager = std::dynamic_pointer_cast<MolecularMarkerSet_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = serum}, context));
    ASSERT_NE(setManager, nullptr);
    setPane = setManager->markerSetDisplay();
    ASSERT_NE(setPane, nullptr);
    QApplication::processEvents();
  }
  void openReferencePane() {
    referenceManager = std::dynamic_pointer_cast<MolecularReference_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = heavy}, {}));
    ASSERT_NE(referenceManager, nullptr);
    referencePane = referenceManager->referenceDisplay();
    ASSERT_NE(referencePane, nullptr);
    QApplication::processEvents();
  }
  // Walks the rows of the controller and not the stored sets, so the result has the order and
  // extent the pane works with. A set without a name appears as an empty string.
  std::vector<std::string> setNames() const {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < setManager->markerSetsController().count(); ++row)
      names.push_back(setManager->markerSetAtRow(row)->name().value_or(""));
    return names;
  }
  std::vector<std::string> setMarkerNames() const {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < setManager->molecularMarkersController().count(); ++row)
      names.push_back(setManager->markerAtRow(row)->name().value_or(""));
    return names;
  }
  std::string uri(const ManagedObject& object) const { return uriOfObject(object); }

  Chromatogram* run1 = nullptr;
  Chromatogram* run2 = nullptr;
  MarkerSet* alpha = nullptr;
  MarkerSet* beta = nullptr;
  MolecularReferenceGroup* heavy = nullptr;
  MolecularReference* lys8 = nullptr;
  MolecularReference* arg10 = nullptr;
  // The world shares ownership of the managers; the pane pointers are plain ones fetched from them
  // and keep nothing alive.
  std::shared_ptr<MolecularMarkerSet_DisplayManager> setManager;
  MolecularMarkerSet_Display* setPane = nullptr;
  std::shared_ptr<MolecularReference_DisplayManager> referenceManager;
  MolecularReference_Display* referencePane = nullptr;
};

}  // namespace tessivane::testing
