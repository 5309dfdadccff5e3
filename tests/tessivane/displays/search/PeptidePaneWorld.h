// PeptidePaneWorld - a search result of three peptide identifications in the pane tests' store, shown
// in its peptide pane in a grid window:
//   "LVNELTEFAK"   score 80, no fragment spectrum, protein P02769;
//   "HLVDEPQNLIK"  score 60, one fragment spectrum, proteins P02769 and one known by description;
//   "YICDNQDTISSK" score 40, three fragment spectra, a protein without accession and description.
// The result is linked to "Run 1" (with the molecular reference group "Light") as its chromatogram
// and to the group of "Run 1" and "Run 2". Quantities in Run 1: the first peptide's is normalised
// against the second's (3.0); the third has none; the first has 0.5 for "Light", normalised against
// its own plain quantity. In Run 2: the
// second's is -2.0, the third's (7.0) is not of acceptable quality.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane::testing {

// Fills a test store with a small search result and opens it in a peptide pane, so that tests can
// ask for rows, columns and cells by stored object instead of by fixed position. SetUp lets the
// base fixture prepare the context, arrangement and window, inserts the objects through the add
// and quantify helpers, saves, and only then shows the result. The helpers share the result
// member, which makeResult therefore sets before anything else. Lookups go through manager for
// arranged rows and through pane for columns.
inline Value::Dictionary peptidePaneContext() {
  return Value::Dictionary{{std::string(PaneKindRegistry::viewTypeKey),
                            Value(std::string(DatabaseSearchPeptide_DisplayManager::peptideViewNib))}};
}

class PeptidePaneWorld : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    // The registry is shared, so tests run in one process repeat this registration. Defaults and
    // pane kinds are both in place before showResult needs them.
    registerSearchPaneKinds(PaneKindRegistry::shared());
    makeResult();
    // A fatal failure here ends SetUp and GoogleTest skips the test body, but TearDown still runs,
    // so it has to cope with a manager that was never set.
    ASSERT_TRUE(context().save().has_value());
    manager = showResult(result);
    ASSERT_NE(manager, nullptr);
    pane = manager->peptideDisplay();
    pane->resize(720, 260);
    window->resize(900, 700);
  }
  void TearDown() override {
    // Gives up this fixture's share in the manager before the base fixture takes down its own
    // state. The raw pane pointer is not cleared and must not be used from here on.
    manager.reset();
    PaneTestWorld::TearDown();
  }

  // A failed insertion is recorded as a test failure and yields null.
  template <typename T>
  T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value());
    return object.value_or(nullptr);
  }

  // The expectation value and charge are the same for all peptides, so only sequence, score and
  // number of spectra tell them apart. The peptide joins the current result, which must already
  // exist.
  PeptideID* addPeptide(const std::string& sequence, double score, int spectra) {
    auto* peptide = insert<PeptideID>("PeptideID");
    peptide->setSequence(sequence);
    peptide->setScore(score);
    peptide->setExpectationValue(0.000123456);
    peptide->setCharge(2);
    peptide->setDatabaseSearchResult(result);
    for (int index = 0; index < spectra; ++index)
      EXPECT_TRUE(peptide->mutableFragmentSpectrum().insert(insert<FragmentSpectrum>("FragmentSpectrum")).has_value());
    return peptide;
  }

  // Passing nullopt hands on an absent value. The peptides are linked from the protein's side, so
  // one peptide may be given to several proteins, as hlv is.
  ProteinID* addProtein(std::optional<std::string> accession, std::optional<std::string> description,
                        std::initializer_list<PeptideID*> peptides) {
    auto* protein = insert<ProteinID>("ProteinID");
    protein->setProteinAccession(std::move(accession));
    protein->setProteinDescription(std::move(description));
    protein->setDatabaseSearchResult(result);
    for (PeptideID* peptide : peptides) EXPECT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
    return protein;
  }

  // Without a reference the quantity belongs to the run alone; with one it belongs to the run and
  // that reference group, and lightColumn names its column. A failure is recorded and gives a null
  // pointer.
  std::shared_ptr<IonVolume> quantify(PeptideID* peptide, Chromatogram* run, double value,
                                      std::optional<ManagedObjectID> reference = std::nullopt) {
    Expected<std::shared_ptr<IonVolume>> volume = peptide->setIonVolumeValue(value, 1, *run, reference);
    EXPECT_TRUE(volume.has_value());
    return volume.value_or(nullptr);
  }

  void makeResult() {
    result = insert<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName("Tryptic search");
    light = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    light->setName("Light");
    run1 = insert<Chromatogram>("Chromatogram");
    run1->setChromatogramName("Run 1");
    run1->setMolecularReferenceGroup(light);
    run2 = insert<Chromatogram>("Chromatogram");
    run2->setChromatogramName("Run 2");
    group = insert<ChromatogramGroup>("ChromatogramGroup");
    EXPECT_TRUE(group->mutableChromatograms().insert(run1).has_value());
    EXPECT_TRUE(group->mutableChromatograms().insert(run2).has_value());
    // Run 1 now belongs to the result twice, directly and as a member of the group, while Run 2 is
    // reached only through the group.
    result->setChromatogram(run1);
    result->setChromatogramGroup(group);

    lvn = addPeptide("LVNELTEFAK", 80, 0);
    hlv = addPeptide("HLVDEPQNLIK", 60, 1);
    yic = addPeptide("YICDNQDTISSK", 40, 3);
    addProtein("P02769", "Serum albumin", {lvn, hlv});
    addProtein(std::nullopt, "Keratin", {hlv});
    addProtein(std::string(), std::nullopt, {yic});

    std::shared_ptr<IonVolume> normalised = quantify(lvn, run1, 12345.6);
    std::shared_ptr<IonVolume> plain = quantify(hlv, run1, 3.0);
    // The links form a chain: 0.5 for the reference group is normalised against 12345.6, which is
    // itself normalised against 3.0. Each quantity must exist before another can point to it,
    // which fixes the order of these lines.
    normalised->setNormIonVolume(plain);
    // Normalised too, which a reference column does not show in its colour.
    quantify(lvn, run1, 0.5, light->objectID())->setNormIonVolume(normalised);
    quantify(hlv, run2, -2.0);
    quantify(yic, run2, 7.0)->setAcceptableQuality(false);
  }

  // The cast gives null when the arrangement made no controller or one of another type, which
  // SetUp turns into a fatal failure.
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> showResult(DatabaseSearchResult* shown) {
    auto made = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = shown}, peptidePaneContext());
    return std::dynamic_pointer_cast<DatabaseSearchPeptide_DisplayManager>(made);
  }

  std::string plainColumn(const Chromatogram* run) const { return uriOfObject(*run); }
  // The run's URI comes first, then the separator, then the group's URI. The text must match the
  // pane's own column identifier exactly, or columnOf finds no column.
  std::string lightColumn() const { return uriOfObject(*run1) + "-@@-" + uriOfObject(*light); }
  int columnOf(const std::string& identifier) const { return pane->tableModel()->columnIndex(identifier); }
  QModelIndex cell(std::size_t row, const std::string& identifier) const {
    return pane->tableModel()->index(static_cast<int>(row), columnOf(identifier));
  }
  // The arranged row of peptide.
  std::size_t rowOf(const PeptideID* peptide) const {
    // Compares object identity, not sequence, so the answer holds under whatever sorting the
    // controller applies. A missing peptide marks the test as failed and still returns 0, because
    // a function with a return value cannot use a fatal assertion.
    const auto& rows = manager->peptideTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == peptide) return row;
    ADD_FAILURE() << "no row for the peptide";
    return 0;
  }
  std::vector<std::string> headers() const {
    std::vector<std::string> titles;
    const RestorableTableView& table = *pane->peptideIDTable();
    // Follows the table's current column order. A column without a title adds an empty string, so
    // that later titles keep their positions.
    for (int position = 0; position < table.columnCountInOrder(); ++position)
      titles.push_back(table.columnTitleAt(position).value_or(""));
    return titles;
  }

  DatabaseSearchResult* result = nullptr;
  MolecularReferenceGroup* light = nullptr;
  Chromatogram* run1 = nullptr;
  Chromatogram* run2 = nullptr;
  ChromatogramGroup* group = nullptr;
  PeptideID* lvn = nullptr;
  PeptideID* hlv = nullptr;
  PeptideID* yic = nullptr;
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> manager;
  DatabaseSearchPeptide_Display* pane = nullptr;
};

}  // namespace tessivane::testing
