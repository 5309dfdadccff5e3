// PeptideQuantityWorld - a peptide pane over a saved synthetic run, in a grid window, for the
// quantity displays: the run (41 MS1 spectra from 0 to 2 minutes, each followed by a fragment
// spectrum) holds the doubly charged peptide "PEPTIDEK" at m/z 401.0 eluting at 0.5 minutes; the
// search result is linked to the run, and its identification of the peptide to the fragment
// spectrum at 0.5 minutes, with a stored quantity of 1234 (type 1, measured at its m/z and time).
// A second identification has no fragment spectrum. The run's molecular reference group "Heavy"
// shifts each K by -4.0, so the peptide's reference partner lies at m/z 403.0 (in the run too,
// eluting with it); the run's spectrum model knows the standard m/z peak shape. The residue
// library is the standard one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtWidgets/QApplication>

#include "numerics/chemistry/Residue.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/SearchLinkWiring.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {

class PeptideQuantityWorld : public SequencePaneWorld {
protected:
  static constexpr double peptideMz = 401.0;
  static constexpr double apexTime = 0.5;
  static constexpr double partnerMz = 403.0;

  void SetUp() override {
    SequencePaneWorld::SetUp();
    registerSearchPaneKinds(PaneKindRegistry::shared());
    registerSequencePaneKinds(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerSearchLinkWiring(LinkWiring::shared());
    buildRun();
    collection = context().insertNewObject<DataCollection>("DataCollection").value_or(nullptr);
    ASSERT_NE(collection, nullptr);
    ASSERT_TRUE(context().save().has_value());
    paneEnvironment.windowServices = &services_;
    paneEnvironment.urlOpener = [this](const QUrl& url) { openedURLs.push_back(url); };
    arrangement = std::make_shared<PaneArrangement>(collection, paneEnvironment);
    Value::Dictionary context{{std::string(PaneKindRegistry::viewTypeKey),
                               Value(std::string(DatabaseSearchPeptide_DisplayManager::peptideViewNib))}};
    manager = std::dynamic_pointer_cast<DatabaseSearchPeptide_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = result}, context));
    ASSERT_NE(manager, nullptr);
    window = std::make_unique<PaneGridTestWindow>(arrangement);
    window->resize(1000, 700);
    window->show();
    grid = window->grid();
    pane = manager->peptideDisplay();
    ASSERT_NE(pane, nullptr);
  }
  void TearDown() override {
    window.reset();
    manager.reset();
    arrangement.reset();
    QApplication::processEvents();
    SequencePaneWorld::TearDown();
  }

  void buildRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(41, 0.0, 0.05);
    spec.grid = {400.0, 0.005, 1000};
    spec.mzSigma = 0.004;
    spec.ions.push_back(peptideIon(2.0 * (peptideMz - 1.007276466812), 2, apexTime, 0.1, 1000.0));
    spec.ions.push_back(peptideIon(2.0 * (partnerMz - 1.007276466812), 2, apexTime, 0.1, 500.0));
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
    result = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
    result->setDatabaseSearchResultName("Tryptic search");
    result->setChromatogram(run);
    peptide = identification("PEPTIDEK", 90.0);
    ASSERT_TRUE(peptide->mutableFragmentSpectrum().insert(fragment).has_value());
    lonely = identification("LONELYK", 20.0);
    storeQuantity(peptide, 1234.0, 1);
    ASSERT_TRUE(context().save().has_value());
  }

  PeptideID* identification(const std::string& sequence, double score) {
    auto* made = context().insertNewObject<PeptideID>("PeptideID").value_or(nullptr);
    made->setSequence(sequence);
    made->setScore(score);
    made->setMzValue(peptideMz);
    made->setCharge(2);
    made->setElutionTime(apexTime);
    made->setDatabaseSearchResult(result);
    return made;
  }

  // A stored quantity measured at the peptide's m/z and time.
  void storeQuantity(PeptideID* of, double value, std::uint64_t type,
                     std::optional<ManagedObjectID> reference = std::nullopt) {
    Expected<std::shared_ptr<IonVolume>> volume = of->setIonVolumeValue(value, type, *run, reference);
    ASSERT_TRUE(volume.has_value());
    (*volume)->setQuantificationInfo(ArchiveValue::Dictionary{{"mz", ArchiveValue(peptideMz)}, {"retentionTime", ArchiveValue(apexTime)}});
  }

  std::size_t rowOf(const PeptideID* wanted) const {
    const auto& rows = manager->peptideTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == wanted) return row;
    ADD_FAILURE() << "no row for the peptide";
    return 0;
  }
  std::string quantityColumn() const { return uriOfObject(*run); }
  std::string heavyColumn() const { return uriOfObject(*run) + "-@@-" + uriOfObject(*heavy); }
  void clickQuantity(const PeptideID* of, bool changing = false, std::optional<std::string> column = std::nullopt) {
    manager->setClickedCell(rowOf(of), column.value_or(quantityColumn()));
    manager->displayQuantityOfClickedCell(changing, nullptr);
  }

  // The pane at the first link of kind of the peptide pane other than the peptide pane.
  DisplayPane* linkedPane(LinkKind kind) const {
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == manager->viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    return link.sourceOfLinkManager() == manager.get() ? link.targetOfLink() : link.sourceOfLink();
  }
  std::size_t linkCount(LinkKind kind) const {
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    return found != manager->viewLinks().end() ? found->second.size() : 0;
  }

  DataCollection* collection = nullptr;
  DatabaseSearchResult* result = nullptr;
  Chromatogram* run = nullptr;
  MolecularReferenceGroup* heavy = nullptr;
  FragmentSpectrum* fragment = nullptr;
  PeptideID* peptide = nullptr;
  PeptideID* lonely = nullptr;
  std::shared_ptr<PaneArrangement> arrangement;
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> manager;
  std::unique_ptr<PaneGridTestWindow> window;
  DataCollectionGraphicsViewController* grid = nullptr;
  DatabaseSearchPeptide_Display* pane = nullptr;
  std::vector<QUrl> openedURLs;  // the web addresses the panes opened

private:
  PaneGridTestWindowServices services_;
};

}  // namespace tessivane::testing
