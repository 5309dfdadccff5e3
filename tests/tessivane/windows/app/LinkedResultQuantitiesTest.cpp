// A search result's pane linked to a run by the drop of its linker onto the run's map, the question
// about retention times answered: once the correlation has ended, the result pane's tables carry
// the run's quantity column at their second place, and the protein's cell shows its peptides'
// quantities over the protein mass, above zero.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtWidgets/QHeaderView>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/windows/app/RunningApplication.h"

namespace tessivane {
namespace {

using LinkedResultQuantities = testing::RunningApplication;

TEST_F(LinkedResultQuantities, TheProteinTableShowsTheQuantitiesOfTheLinkedRun) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  const testing::RegisteredRunOperations operations(control->services());  // as the program's main registers them
  // Three peptide ions eluting at 0.5, 1.0 and 1.5 min, each selected for the fragment spectrum at
  // its apex.
  const std::pair<double, std::size_t> ions[] = {{401.0, 10}, {402.5, 20}, {404.0, 30}};
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(41, 0.0, 0.05);
  spec.grid = {400.0, 0.005, 1000};
  spec.mzSigma = 0.004;
  for (const auto& [mz, fragment] : ions)
    spec.ions.push_back(testing::peptideIon(2.0 * (mz - 1.007276466812), 2, static_cast<double>(fragment) * 0.05, 0.1, 1000.0));
  spec.fragmentSpectra = true;
  spec.fragmentGrid = {100.0, 0.01, 50};
  Expected<testing::SyntheticRun> built = testing::buildSyntheticRun(context(), *control->dataLibrary(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Chromatogram* run = built->run;
  run->setRawFileName("run");
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult", "Search");
  result->setRawFileName("run");
  auto* protein = insert<ProteinID>("ProteinID");
  protein->setProteinAccession("P1");
  protein->setMass(25000);
  protein->setDatabaseSearchResult(result);
  for (const auto& [mz, fragment] : ions) {
    FragmentSpectrum* spectrum = built->fragmentSpectra[fragment];
    spectrum->setTime(spectrum->startX2());
    auto* selection = insert<PrecursorSelection>("PrecursorSelection");
    selection->setChromatogram(run);
    selection->setMz(mz);
    ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(selection).has_value());
    auto* peptide = insert<PeptideID>("PeptideID");
    peptide->setSequence("PEPTIDE" + std::to_string(fragment));
    peptide->setMzValue(mz);
    peptide->setCharge(2);
    peptide->setElutionTime(*spectrum->time() + 0.004);
    peptide->setDatabaseSearchResult(result);
    ASSERT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
  }
  ASSERT_TRUE(context().save().has_value());

  DisplayPane* map = showInCollectionWindow(*run);
  ASSERT_NE(map, nullptr);
  auto* pane = dynamic_cast<DatabaseSearch_Display*>(showInCollectionWindow(*result));
  ASSERT_NE(pane, nullptr);
  const int columnsBefore = pane->proteinTableModel()->columnCount();
  QMimeData linker;
  linker.setData(pasteboardType(pane->displayManager()->linkageType()), QByteArray());
  DragInfo drop;
  drop.sourcePane = pane;
  drop.sourceManager = pane->displayManager();
  drop.mimeData = &linker;
  drop.sourceOperationMask = DragOperation::copy | DragOperation::link | DragOperation::move;
  (void)map->performDragOperation(drop);  // it asks first, and takes the link once answered
  auto* question = dynamic_cast<Alert*>(SheetQueue::forWindow(window->window()).currentSheet());
  ASSERT_NE(question, nullptr) << "the question about retention times";
  question->done(ChromatogramDropRules::measureResponse);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return pane->proteinTableModel()->columnCount() > columnsBefore; }, testing::guiWaitLimitMs))
      << "the run's quantity column";
  ASSERT_GT(protein->ionVolumeInChromatogram(run, nullptr).value_or(0.0), 0.0);
  const int added = pane->proteinTableModel()->columnCount() - 1;
  EXPECT_EQ(pane->proteinIDTable()->horizontalHeader()->visualIndex(added), 1);
  EXPECT_FALSE(pane->proteinIDTable()->isColumnHidden(added));
  const QModelIndex cell = pane->proteinTableModel()->index(0, added);
  const double shown = cell.data(Qt::DisplayRole).toString().remove(QLatin1Char(' ')).toDouble();
  EXPECT_GT(shown, 0.0) << cell.data(Qt::DisplayRole).toString().toStdString();
}

}  // namespace
}  // namespace tessivane
