// What a user starts by dragging a pane's linker onto a run: an ion group dropped on the run's
// chromatogram is quantified there, and on the chromatogram group in the group's other runs; a
// normalisation ion group dropped there is quantified, its norm values are computed, and its Apply
// button stores the run's normalisation. The run operations are the program's own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <QtCore/QMimeData>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include "IonGroupWorld.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/NormIonGroup.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/ions/ChromatogramGroup_Display.h"
#include "tessivane/displays/ions/NormGroup_Display.h"
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Fixture for dropping one pane on another and waiting for the resulting work. A drop returns
// before its results can be relied on, so the tests poll through the main queue with a time limit
// instead of checking quantities straight after it.
class PaneDropQuantification : public IonGroupWorld {
protected:
  void SetUp() override {
    IonGroupWorld::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before services() is used.
    if (HasFatalFailure()) return;
    runOperations_.emplace(services());
  }
  void TearDown() override {
    // The order matters: the operation queue is drained first, so no operation is still running
    // when the panes and the registered operations go. Reports are closed after that, since
    // finishing operations can still raise them, and the base world, which provides the services,
    // is torn down last.
    OperationQueue& queue = services().defaultQueue();
    EXPECT_TRUE(MainQueue::shared().runUntil([&queue] { return queue.operationCount() == 0; }, std::chrono::seconds(30)));
    closeSheets();
    shown_.clear();
    runOperations_.reset();
    IonGroupWorld::TearDown();
  }

  // Opens a pane for the object and keeps its manager in shown_, so the raw view pointers the
  // tests take from it stay usable until TearDown.
  std::shared_ptr<DisplayPane_DisplayManager> show(StoredObject* object) {
    std::shared_ptr<DisplayPane_DisplayManager> manager =
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = object}, {});
    EXPECT_NE(manager, nullptr);
    if (manager != nullptr) shown_.push_back(manager);
    QApplication::processEvents();
    return manager;
  }
  // The chromatogram pane of the run's total ion trace, once it is drawn.
  ChromSpectrum_Display* chromatogramPaneOf(Chromatogram& of) {
    auto* pane = dynamic_cast<ChromSpectrum_Display*>(show(totalIonChromatogram(of))->view());
    if (pane != nullptr) {
      // Drawing finishes through the main queue, so the wait has to run that queue. A pane of
      // another type gives null, which the callers assert on.
      EXPECT_TRUE(MainQueue::shared().runUntil([pane] { return !pane->isReconstructing(); }, std::chrono::seconds(20)));
    }
    return pane;
  }
  // The drag of source's linker, dropped on target as the user drops it.
  static bool dropPane(DisplayPane_DisplayManager& source, DisplayPane& target) {
    // The drop holds only a raw pointer to this data, so the data must live until
    // performDragOperation returns.
    const std::unique_ptr<QMimeData> dragged = source.pasteboardWriter();
    DragInfo drop;
    drop.sourcePane = source.view();
    drop.sourceManager = &source;
    drop.mimeData = dragged.get();
    drop.sourceOperationMask = DragOperation::copy | DragOperation::link | DragOperation::move;
    return target.performDragOperation(drop);
  }
  // Waits until every ion has a quantity above 0 in run.
  static bool quantifiedIn(const IonGroup& ions, Chromatogram& run) {
    return MainQueue::shared().runUntil(
        [&] {
          // An empty group would otherwise pass at once with nothing quantified; here it runs into
          // the time limit and gives false.
          if (ions.ionSet().empty()) return false;
          for (const auto& ion : ions.ionSet()) {
            const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(&run);
            // A missing volume, a missing value and 0 all count as not yet quantified. With two
            // ions, one at 1200 and the other without a volume, the wait goes on.
            if (volume == nullptr || !(volume->value().value_or(0.0) > 0.0)) return false;
          }
          return true;
        },
        std::chrono::seconds(30));
  }
  QDialog* windowSheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  // Answers the reports shown, the application's and the window's, with their first button.
  void closeSheets() {
    // Closing one sheet can bring up the next, so the loop looks again after each; the limit of 10
    // keeps it from running forever if reports keep coming.
    for (int guard = 0; guard < 10; ++guard) {
      QDialog* sheet = SheetQueue::forWindow(nullptr).currentSheet();
      if (sheet == nullptr) sheet = windowSheet();
      if (sheet == nullptr) return;
      sheet->done(Alert::firstButtonReturn);
      QApplication::processEvents();
    }
  }

  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> shown_;
  // Optional because it needs services(), which are used only after the base SetUp, and so that
  // TearDown can destroy it before the base world.
  std::optional<RegisteredRunOperations> runOperations_;
};

TEST_F(PaneDropQuantification, AnIonGroupDroppedOnARunIsQuantifiedThereAndOnTheGroupInItsOtherRuns) {
  auto* fresh = context().insertNewObject<IonGroup>("IonGroup").value_or(nullptr);
  ASSERT_NE(fresh, nullptr);
  fresh->setIonGroupName("Fresh");
  fresh->addIons({std::make_shared<ChromatographicIon>(401.0, 2, apexTime), std::make_shared<ChromatographicIon>(450.5, 2, apexTime)});
  fresh->refreshMembersCount();
  std::shared_ptr<DisplayPane_DisplayManager> ions = show(fresh);
  ChromSpectrum_Display* firstRun = chromatogramPaneOf(*run2);
  ASSERT_NE(firstRun, nullptr);

  ASSERT_TRUE(dropPane(*ions, *firstRun));
  ASSERT_TRUE(quantifiedIn(*fresh, *run2));
  EXPECT_EQ(fresh->chromatogram(), run2);
  // This has to be checked before the drop on the group below, which gives the ions volumes in
  // this run too.
  for (const auto& ion : fresh->ionSet()) EXPECT_EQ(ion->ionVolumeFor(run), nullptr) << "only the run it was dropped on";
  IonGroup_Display& table = *dynamic_cast<IonGroup_DisplayManager&>(*ions).ionGroupDisplay();
  // A negative index means the run has no column yet.
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return table.tableModel()->columnIndex(uriOfObject(*run2)) >= 0; },
                                           std::chrono::seconds(20)))
      << "the pane shows the run's quantities";

  auto* groupPane = dynamic_cast<ChromatogramGroup_Display*>(show(runs)->view());
  ASSERT_NE(groupPane, nullptr);
  ASSERT_TRUE(dropPane(*ions, *groupPane));
  // run2 already has its quantities from the first drop, so only the values in run show that the
  // group drop worked.
  EXPECT_TRUE(quantifiedIn(*fresh, *run)) << "the group's other run";
  EXPECT_EQ(fresh->chromatogramGroup(), runs);
}

TEST_F(PaneDropQuantification, ANormalisationGroupDroppedOnARunComputesNormValuesThatApplyStores) {
  auto* norms = context().insertNewObject<NormIonGroup>("NormIonGroup").value_or(nullptr);
  ASSERT_NE(norms, nullptr);
  norms->setIonGroupName("Norms");
  auto first = std::make_shared<ChromatographicNormIon>(401.0, 2, apexTime);
  first->setNormQuantity(500.0);
  auto second = std::make_shared<ChromatographicNormIon>(450.5, 2, apexTime);
  second->setNormQuantity(250.0);
  norms->addIons({first, second});
  norms->refreshMembersCount();
  auto manager = std::dynamic_pointer_cast<NormGroup_DisplayManager>(show(norms));
  ASSERT_NE(manager, nullptr);
  ChromSpectrum_Display* target = chromatogramPaneOf(*run);
  ASSERT_NE(target, nullptr);

  ASSERT_TRUE(dropPane(*manager, *target));
  ASSERT_TRUE(quantifiedIn(*norms, *run));
  const std::string runKey = NormGroup_DisplayManager::runKeyOf(*run);
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] {
        // One row with a value for the run is enough to go on; the column looked up below uses the
        // same key.
        for (const auto& row : manager->normValues())
          if (row.values.contains(runKey)) return true;
        return false;
      },
      std::chrono::seconds(20)))
      << "the norm values follow the quantification";
  closeSheets();  // its report

  // The run's norm value column selected, Apply stores the run's normalisation.
  NormGroup_Display& pane = *manager->normGroupDisplay();
  QApplication::processEvents();
  const int column = pane.normValuesModel()->columnIndex(runKey);
  // Rejects both a missing column, which is negative, and column 0.
  ASSERT_GT(column, 0);
  // The selection must be made before the click, as it tells Apply which run to store.
  pane.normValuesTable()->selectColumn(column);
  auto* apply = qobject_cast<QAbstractButton*>(findByTag(&pane, NormGroup_Display::applyButtonTag));
  ASSERT_NE(apply, nullptr);
  apply->click();
  EXPECT_NE(norms->chromatogramNormalizationForChromatogram(run, norms->normalizedChromatogramGroup()), nullptr);
  // run2 was never dropped on or selected, so a normalisation there would mean Apply reached
  // beyond the selected column.
  EXPECT_EQ(norms->chromatogramNormalizationForChromatogram(run2, norms->normalizedChromatogramGroup()), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
