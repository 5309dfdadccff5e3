// GroupQuantityWorld - a saved synthetic run in a grid window for the quantity displays of the group
// peptide panes: the run (41 MS1 spectra from 0 to 2 minutes, each followed by a fragment spectrum)
// holds the doubly charged peptide at m/z 401.0 eluting at 0.5 minutes; its molecular reference
// group "Heavy" shifts each K by -4.0 (the partner at m/z 403.0 elutes with it) and its reference
// protein group is "Kinases". A second, empty run makes the pair a chromatogram group, to which the
// search group is linked; the protein group "Kinases" is linked to the run.
//   The search group holds the joined "PEPTIDEK" (m/z 401.0, the fragment spectrum at 0.5 minutes,
//   a stored quantity of 1234 of type 1 measured at its m/z and time, no reference peptide) and
//   "LONELYK" (no fragment spectrum).
//   "Kinases" holds the peptide "PEPTIDEK" (charge 2, its mass set to lie at m/z 401.0, a stored
//   quantity of 640 of type 1) and "LONELYK" (no charge state).
// Tests show one pane or both in the window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QtWidgets/QApplication>

#include "numerics/chemistry/Residue.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GridWindowWorld.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/search/SearchLinkWiring.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

class GroupQuantityWorld : public GridWindowWorld<SequencePaneWorld> {
protected:
  static constexpr double peptideMz = 401.0;
  static constexpr double apexTime = 0.5;

  void SetUp() override {
    SequencePaneWorld::SetUp();
    registerGroupPaneKinds(PaneKindRegistry::shared());
    registerSequencePaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerSearchLinkWiring(LinkWiring::shared());
    buildRun();
    buildGroups();
    showGridWindow(1000, 700);
  }
  void forgetPanes() override {
    joinPane.reset();
    groupPane.reset();
  }

  // The pane of the search group (or the protein group) alone in a shown window.
  void showJoin() { joinPane = show<DatabaseSearchJoinPeptide_DisplayManager>(join, DatabaseSearchJoinPeptide_DisplayManager::peptideViewNib); }
  void showKinases() { groupPane = show<ProteinGroupPeptide_DisplayManager>(kinases, ProteinGroupPeptide_DisplayManager::peptideViewNib); }

  template <typename Manager>
  std::shared_ptr<Manager> show(StoredObject* group, std::string_view viewType) {
    Value::Dictionary context{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string(viewType))}};
    auto manager = std::dynamic_pointer_cast<Manager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, context));
    EXPECT_NE(manager, nullptr);
    QApplication::processEvents();  // the grid lays the new pane out
    return manager;
  }

  void buildRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(41, 0.0, 0.05);
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    spec.ions.push_back(peptideIon(2.0 * (peptideMz - 1.007276466812), 2, apexTime, 0.1, 1000.0));
    spec.ions.push_back(peptideIon(2.0 * (peptideMz + 2.0 - 1.007276466812), 2, apexTime, 0.1, 500.0));
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 50};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run = built->run;
    run->setChromatogramName("Run 1");
    auto model = std::make_shared<SpectrumModel>(*spec.grid.spectrumModel());
    model->setPeakDescription(SpectrumModel::standardSpectrumModel().peakDescription());
    run->setSpectrumModel(model);
    heavy = context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup").value_or(nullptr);
    heavy->setName("Heavy");
    auto* lysine = context().insertNewObject<MolecularReference>("MolecularReference").value_or(nullptr);
    Residue code;
    code.setCode("K");
    lysine->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(code)});
    lysine->setDeltaMass(-4.0);
    lysine->setMolecularReferenceGroup(heavy);
    run->setMolecularReferenceGroup(heavy);
    fragment = built->fragmentSpectra[10];
    run2 = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
    run2->setChromatogramName("Run 2");
    runs = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
    ASSERT_TRUE(runs->mutableChromatograms().insert(run).has_value());
    ASSERT_TRUE(runs->mutableChromatograms().insert(run2).has_value());
  }

  void buildGroups() {
    join = context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin").value_or(nullptr);
    join->setName("Tryptic group");
    join->setChromatogramGroup(runs);
    auto* protein = context().insertNewObject<ProteinIDJoined>("ProteinIDJoined").value_or(nullptr);
    protein->setProteinAccession("P1");
    protein->setDatabaseSearchJoin(join);
    joined = joinedPeptide("PEPTIDEK", protein);
    ASSERT_TRUE(joined->mutableFragmentSpectrum().insert(fragment).has_value());
    lonelyJoined = joinedPeptide("LONELYK", protein);
    storeQuantity(*joined, 1234.0);
    join->refreshMembersCount();

    kinases = context().insertNewObject<ProteinGroup>("ProteinGroup").value_or(nullptr);
    kinases->setName("Kinases");
    kinases->setChromatogram(run);
    run->setReferenceProteinGroup(kinases);
    auto* kinase = context().insertNewObject<Protein>("Protein").value_or(nullptr);
    kinase->setName("KIN1");
    kinase->setProteinGroup(kinases);
    member = context().insertNewObject<Peptide>("Peptide").value_or(nullptr);
    member->setSequence("PEPTIDEK");
    member->setChargeState(2);
    member->setElutionTime(apexTime);
    member->setProtein(kinase);
    member->monoisotopicMass();  // derived from the sequence once, then set where the run has it
    member->setMonoisotopicMass(2.0 * (peptideMz - 1.007276466812));
    lonelyMember = context().insertNewObject<Peptide>("Peptide").value_or(nullptr);
    lonelyMember->setSequence("LONELYK");
    lonelyMember->setElutionTime(apexTime);
    lonelyMember->setProtein(kinase);
    storeQuantity(*member, 640.0);
  }

  PeptideIDJoined* joinedPeptide(const std::string& sequence, ProteinIDJoined* protein) {
    auto* made = context().insertNewObject<PeptideIDJoined>("PeptideIDJoined").value_or(nullptr);
    made->setSequence(sequence);
    made->setScore(50.0);
    made->setMzValue(peptideMz);
    made->setCharge(2);
    made->setElutionTime(apexTime);
    made->setDatabaseSearchJoin(join);
    made->setProteinIDJoined(protein);
    return made;
  }

  // A stored quantity of type 1 measured at the peptide's m/z and time.
  template <typename P>
  void storeQuantity(P& of, double value, std::uint64_t type = 1, std::optional<ManagedObjectID> reference = std::nullopt) {
    Expected<std::shared_ptr<IonVolume>> volume = of.setIonVolumeValue(value, type, *run, reference);
    ASSERT_TRUE(volume.has_value());
    (*volume)->setQuantificationInfo(ArchiveValue::Dictionary{{"mz", ArchiveValue(peptideMz)}, {"retentionTime", ArchiveValue(apexTime)}});
  }

  static std::size_t rowOf(const PeptideTable_DisplayManager& manager, const ManagedObject* object) {
    const auto& rows = manager.peptideTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == object) return row;
    ADD_FAILURE() << "no row for the peptide";
    return 0;
  }
  std::string plainColumn() const { return uriOfObject(*run); }
  std::string heavyColumn() const { return uriOfObject(*run) + "-@@-" + uriOfObject(*heavy); }
  std::string kinasesColumn() const { return uriOfObject(*run) + "-@@-" + uriOfObject(*kinases); }

  Chromatogram* run = nullptr;
  Chromatogram* run2 = nullptr;
  ChromatogramGroup* runs = nullptr;
  MolecularReferenceGroup* heavy = nullptr;
  FragmentSpectrum* fragment = nullptr;
  DatabaseSearchJoin* join = nullptr;
  PeptideIDJoined* joined = nullptr;
  PeptideIDJoined* lonelyJoined = nullptr;
  ProteinGroup* kinases = nullptr;
  Peptide* member = nullptr;
  Peptide* lonelyMember = nullptr;
  std::shared_ptr<DatabaseSearchJoinPeptide_DisplayManager> joinPane;
  std::shared_ptr<ProteinGroupPeptide_DisplayManager> groupPane;
};

}  // namespace tessivane::testing
