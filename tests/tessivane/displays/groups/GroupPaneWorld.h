// GroupPaneWorld - what the group peptide pane tests share: a collection window over the sequence
// pane tests' store (residue library lent), two runs in a chromatogram group, "Run 1" with the
// molecular reference group "Light", and a search group and a protein group to show:
//   the search group joins one result: peptides "PEPTIDEK" (one fragment spectrum), "SAMPLER" (three)
//   and "LONELYK" (none) under joined proteins P1 and P2 (whose accession is empty); quantities in
//   Run 1: PEPTIDEK 1200 normalised against SAMPLER's 300, and 0.5 for "Light", normalised too;
//   the protein group "Kinases" (linked to Run 1): peptides "ELVISK" (charge 2, quantity 640
//   normalised against ACDEFGHIK's, and 3 for "Light" normalised against its own 640), "ACDEFGHIK"
//   (charge 3, 250 of poor quality) and "KINASER" (charge 0, no quantity).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <QtWidgets/QApplication>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "support/panes/PaneGridTestWindow.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

// Builds a small graph of stored objects, shows the grid window and lets tests open panes on the
// graph. SetUp registers the pane kinds, then inserts the runs, the search group and the protein
// group in that order, because the quantities of both groups are stored for a run. A test then
// calls showJoin() or showKinases(), which hand a group to the arrangement and give back its
// manager. The static helpers turn stored objects and column identifiers into table positions, so
// that tests need not rely on a fixed row order.
class GroupPaneWorld : public GridWindowWorld<SequencePaneWorld> {
protected:
  void SetUp() override {
    SequencePaneWorld::SetUp();
    registerGroupPaneKinds(PaneKindRegistry::shared());
    registerSequencePaneKinds(PaneKindRegistry::shared());
    collection = insert<DataCollection>("DataCollection");
    // This has to come first: makeJoin() and makeProteinGroup() both dereference run1 and light
    // when they store quantities.
    makeRuns();
    makeJoin();
    makeProteinGroup();
    showGridWindow(1000, 700);
  }

  template <typename T>
  T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    // An assertion that returns cannot be used in a function with a result, so a failed insertion
    // is recorded as a test failure and null is handed back.
    EXPECT_TRUE(object.has_value());
    return object.value_or(nullptr);
  }

  void makeRuns() {
    light = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    light->setName("Light");
    run1 = insert<Chromatogram>("Chromatogram");
    run1->setChromatogramName("Run 1");
    // Only run1 gets the reference group; run2 stays without one, and lightColumn() therefore
    // pairs light with run1.
    run1->setMolecularReferenceGroup(light);
    run2 = insert<Chromatogram>("Chromatogram");
    run2->setChromatogramName("Run 2");
    runs = insert<ChromatogramGroup>("ChromatogramGroup");
    EXPECT_TRUE(runs->mutableChromatograms().insert(run1).has_value());
    EXPECT_TRUE(runs->mutableChromatograms().insert(run2).has_value());
  }

  // An identified fragment spectrum: permanent, so that a pane showing another keeps it.
  FragmentSpectrum* fragmentSpectrum() {
    auto& spectrum = storedSpectrum<FragmentSpectrum>("FragmentSpectrum", {{200.0, 10.0}, {300.0, 40.0}, {400.0, 20.0}});
    spectrum.setIsPermanent(true);
    return &spectrum;
  }

  // Needs join to be set already, since the new peptide is attached to it. The charge is 2 for
  // each peptide made here; a test that needs another one changes it afterwards.
  PeptideIDJoined* joinedPeptide(const std::string& sequence, double score, int spectra, ProteinIDJoined* protein) {
    auto* peptide = insert<PeptideIDJoined>("PeptideIDJoined");
    peptide->setSequence(sequence);
    peptide->setScore(score);
    peptide->setCharge(2);
    peptide->setDatabaseSearchJoin(join);
    peptide->setProteinIDJoined(protein);
    // Each round inserts a new spectrum, so peptides share none: SAMPLER gets three of its own,
    // and a count of 0 skips the loop and leaves LONELYK without one.
    for (int index = 0; index < spectra; ++index)
      EXPECT_TRUE(peptide->mutableFragmentSpectrum().insert(fragmentSpectrum()).has_value());
    return peptide;
  }

  ProteinIDJoined* joinedProtein(const std::string& accession) {
    auto* protein = insert<ProteinIDJoined>("ProteinIDJoined");
    protein->setProteinAccession(accession);
    protein->setDatabaseSearchJoin(join);
    return protein;
  }

  void makeJoin() {
    // The member is assigned before joinedProtein() and joinedPeptide() are called, as both read
    // it.
    join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName("Tryptic search");
    EXPECT_TRUE(join->mutableDatabaseSearchResults().insert(result).has_value());
    ProteinIDJoined* p1 = joinedProtein("P1");
    ProteinIDJoined* p2 = joinedProtein("");
    peptideK = joinedPeptide("PEPTIDEK", 80, 1, p1);
    samplerR = joinedPeptide("SAMPLER", 60, 3, p1);
    lonelyK = joinedPeptide("LONELYK", 40, 0, p2);
    std::shared_ptr<IonVolume> normalised = peptideK->setIonVolumeValue(1200.0, 1, *run1).value_or(nullptr);
    std::shared_ptr<IonVolume> norm = samplerR->setIonVolumeValue(300.0, 1, *run1).value_or(nullptr);
    // The references form a chain: the 0.5 stored for light points to the plain 1200, which points
    // to SAMPLER's 300. The call without an object ID stores the plain quantity, the one with
    // light's ID stores a second one beside it.
    normalised->setNormIonVolume(norm);
    peptideK->setIonVolumeValue(0.5, 1, *run1, light->objectID()).value_or(nullptr)->setNormIonVolume(normalised);
  }

  // An empty charge and a charge of 0 are different inputs here; KINASER is made with 0. The
  // elution time is the same for each peptide, so it cannot tell rows apart.
  Peptide* peptide(const std::string& sequence, std::optional<std::int32_t> charge, Protein* protein) {
    auto* made = insert<Peptide>("Peptide");
    made->setSequence(sequence);
    made->setChargeState(charge);
    made->setElutionTime(12.5);
    made->setProtein(protein);
    return made;
  }

  void makeProteinGroup() {
    kinases = insert<ProteinGroup>("ProteinGroup");
    kinases->setName("Kinases");
    kinases->setChromatogram(run1);
    auto* protein = insert<Protein>("Protein");
    protein->setName("KIN1");
    protein->setProteinGroup(kinases);
    elvis = peptide("ELVISK", 2, protein);
    acdef = peptide("ACDEFGHIK", 3, protein);
    kinase = peptide("KINASER", 0, protein);
    std::shared_ptr<IonVolume> quantity = elvis->setIonVolumeValue(640.0, 1, *run1).value_or(nullptr);
    std::shared_ptr<IonVolume> reference = elvis->setIonVolumeValue(3.0, 1, *run1, light->objectID()).value_or(nullptr);
    reference->setNormIonVolume(quantity);
    std::shared_ptr<IonVolume> poor = acdef->setIonVolumeValue(250.0, 1, *run1).value_or(nullptr);
    poor->setAcceptableQuality(false);
    // Set last, once both ends exist. It completes the chain 3 to 640 to 250, whose end is marked
    // as not acceptable, so the plain quantity of ELVISK is normalised against one of poor
    // quality.
    quantity->setNormIonVolume(poor);
  }

  // The view type travels in the context dictionary under the registry's key. If the arrangement
  // gives back a controller of another class, the cast yields null, so callers can check the kind
  // of pane by checking the pointer.
  template <typename Manager>
  std::shared_ptr<Manager> show(StoredObject* group, std::string_view viewType) {
    Value::Dictionary context{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string(viewType))}};
    return std::dynamic_pointer_cast<Manager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, context));
  }
  std::shared_ptr<DatabaseSearchJoinPeptide_DisplayManager> showJoin() {
    return show<DatabaseSearchJoinPeptide_DisplayManager>(join, DatabaseSearchJoinPeptide_DisplayManager::peptideViewNib);
  }
  std::shared_ptr<ProteinGroupPeptide_DisplayManager> showKinases() {
    return show<ProteinGroupPeptide_DisplayManager>(kinases, ProteinGroupPeptide_DisplayManager::peptideViewNib);
  }

  // The shown pane whose manager is exactly of class Manager; nullptr for none.
  template <typename Manager>
  std::shared_ptr<Manager> shownManagerOfKind() const {
    // The cast alone would also accept a class derived from Manager; comparing the typeid of the
    // object rules that out. The first match in the arrangement's order wins.
    for (const auto& shown : arrangement->allViewControllers())
      if (auto typed = std::dynamic_pointer_cast<Manager>(shown); typed != nullptr && typeid(*typed) == typeid(Manager))
        return typed;
    return nullptr;
  }

  static std::vector<std::string> headers(const PeptideTable_Display& pane) {
    std::vector<std::string> titles;
    const RestorableTableView& table = *pane.peptideTable();
    // Titles are collected in the order of the columns as shown. A column without a title adds an
    // empty string, which keeps each index equal to its position.
    for (int position = 0; position < table.columnCountInOrder(); ++position)
      titles.push_back(table.columnTitleAt(position).value_or(""));
    return titles;
  }
  // Compares addresses, not sequences, in the arranged order, so the row holds only until the
  // table is sorted or reloaded. A missing peptide fails the test, and row 0 is returned just to
  // let it go on.
  static std::size_t rowOf(const PeptideTable_DisplayManager& manager, const ManagedObject* object) {
    const auto& rows = manager.peptideTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == object) return row;
    ADD_FAILURE() << "no row for the peptide";
    return 0;
  }
  static QModelIndex cell(const PeptideTable_Display& pane, std::size_t row, const std::string& identifier) {
    return pane.tableModel()->index(static_cast<int>(row), pane.tableModel()->columnIndex(identifier));
  }
  std::string plainColumn(const Chromatogram* run) const { return uriOfObject(*run); }
  // A reference group's column is named by the run's URI, the separator and the group's URI,
  // whereas a plain column is named by the run's URI alone.
  std::string lightColumn() const { return uriOfObject(*run1) + "-@@-" + uriOfObject(*light); }

  // These are plain pointers to objects inserted into context(); they are null until SetUp()
  // reaches them, and the fixture deletes none of them.
  MolecularReferenceGroup* light = nullptr;
  Chromatogram* run1 = nullptr;
  Chromatogram* run2 = nullptr;
  ChromatogramGroup* runs = nullptr;
  DatabaseSearchJoin* join = nullptr;
  PeptideIDJoined* peptideK = nullptr;
  PeptideIDJoined* samplerR = nullptr;
  PeptideIDJoined* lonelyK = nullptr;
  ProteinGroup* kinases = nullptr;
  Peptide* elvis = nullptr;
  Peptide* acdef = nullptr;
  Peptide* kinase = nullptr;
};

}  // namespace tessivane::testing
