// The actions of the group peptide panes over a synthetic run: peptide and m/z chromatograms (the
// chromatogram picked from the search group's chromatogram group in a popover), quantities
// excluded, included and removed, retention times reset and determined anew (in a chromatogram
// picked for a search group; after the 18O question for a labelled protein group), links refused,
// unlinks with their columns, the search group's unlinking by threshold from its sheet, and the
// isotope distributions, isotope patterns and marker groups of both panes.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <any>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/ProteinID.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/groups/GroupQuantityWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Calls the panes' actions directly and checks what they leave behind: stored values, columns,
// links and the text of alerts. Operations handed to the environment's starter do not run: the
// fixture keeps the operation and its completion until finishStarted() puts both on the main
// queue, so a test can look at the request first. Small recording classes take the place of
// windows, sheets and quantifications. Alerts are read from the sheet queues of the window and the
// application, and tests close them before they go on to the next step.
class CountedProgress final : public ProgressManager {
public:
  // Updates are dropped, because tests count how many progress windows are made, which happens in
  // the factory, and not what they display.
  void present(const ProgressUpdate&, const ProgressState&) override {}
};

// A quantification that quantifies nothing and says it quantified three peptides, or is cancelled
// while it runs (as from its progress window).
class CountedQuantification final : public PeptideQuantification {
public:
  CountedQuantification(PeptideQuantificationRequest request, bool cancelledWhileRunning)
      : PeptideQuantification(std::move(request)), cancelledWhileRunning_(cancelledWhileRunning) {}
  // This number comes back in the alert of a completed link as "3 peptides quantified."
  std::int64_t numberOfQuantifiedPeptides() const override { return 3; }

protected:
  void main() override {
    // Cancelling from inside main() means that the operation has already begun, which differs from
    // finishStarted(true), where it is cancelled before it is queued.
    if (cancelledWhileRunning_) cancel();
  }

private:
  bool cancelledWhileRunning_;
};

class RecordedIsotopeWindows final : public IsotopeDistributionWindowOpener {
public:
  // Keeps what the pane handed over in place of opening a window. The opener is held weakly, so
  // the record does not keep a closed pane alive.
  void showIsotopeDistributions(ManagedObject& container, std::weak_ptr<IsotopeClusterDisplay> opener, Rows rows) override {
    shownFor = &container;
    shownBy = std::move(opener);
    shownRows = std::move(rows);
  }
  ManagedObject* shownFor = nullptr;
  std::weak_ptr<IsotopeClusterDisplay> shownBy;
  Rows shownRows;
};

// Of the three sheets only the one for marker groups is recorded; the other two do nothing and do
// not call their callbacks. Empty settings therefore mean that no conversion sheet was asked for.
class RecordedConversionSheet final : public PaneSheetOpener {
public:
  void beginAminoAcidReplacementSheet(QWidget*, ManagedObject*, std::function<void()>) override {}
  void beginMarkerMassChangeSheet(QWidget*, MolecularMarkerGroup*, std::function<void()>) override {}
  void beginSequenceToMarkerSheet(QWidget*, const SequenceToMarkerSettings& shown,
                                  std::function<void(int)> ended) override {
    settings = shown;
    // The callback is kept, not called, so that the test decides when and with which code the
    // sheet ends.
    completion = std::move(ended);
  }
  std::optional<SequenceToMarkerSettings> settings;
  std::function<void(int)> completion;
};

// Lets a converter be registered that has the right type but converts nothing when it runs.
class KeptConversion final : public SequenceToMarkerConversion {
public:
  KeptConversion(ProcessServices services, SequenceToMarkerConversionRequest request)
      : SequenceToMarkerConversion(std::move(services), std::move(request)) {}

protected:
  void main() override {}
};

class GroupPeptideActionsTest : public GroupQuantityWorld {
protected:
  void SetUp() override {
    GroupQuantityWorld::SetUp();
    // The factory captures the fixture and counts each window it makes. TearDown() has to take it
    // out again, or it would outlive the fixture it points to.
    setProgressWindowFactory(services(), [this] {
      ++progressWindows;
      return std::make_shared<CountedProgress>();
    });
  }
  void TearDown() override {
    // Sheets are ended first, while the window that holds them still exists. The kept operations
    // are released before the base class tears down its world, so that they do not outlast it.
    closeSheets();
    setProgressWindowFactory(services(), nullptr);
    started.reset();
    completionOfStarted.reset();
    GroupQuantityWorld::TearDown();
  }
  // Actions that start work through this starter return with nothing done yet. Only the latest
  // pair is kept, so a test that starts several has to finish or reset one before the next.
  PaneEnvironment::OperationStarter operationStarter() override {
    return [this](std::shared_ptr<Operation> operation, std::shared_ptr<Operation> completion) {
      started = std::move(operation);
      completionOfStarted = std::move(completion);
    };
  }
  ProcessServices services() { return *ProcessServices::of(context()); }

  // A null window stands for the application's own queue, used for alerts that belong to no pane
  // window.
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  QDialog* paneSheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  // The alert in front: the window's, else the application's.
  QDialog* frontSheet() const { return paneSheet() != nullptr ? paneSheet() : appModalSheet(); }
  static QString messageOf(QDialog* sheet) {
    // The cast gives null both for no sheet and for a sheet that is not an alert, so an empty
    // string means that nothing was told.
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->messageText() : QString();
  }
  static QString informativeOf(QDialog* sheet) {
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->informativeText() : QString();
  }
  void closeSheets() {
    // Ending one sheet can bring up the next in the queue, hence the loop; the limit of ten stops
    // it if sheets keep coming. Each is answered with its first button, so whatever that answer
    // triggers does happen.
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(Alert::firstButtonReturn);
    for (int guard = 0; guard < 10 && paneSheet() != nullptr; ++guard) paneSheet()->done(Alert::firstButtonReturn);
    QApplication::processEvents();
  }
  // Runs the kept completion after its operation (cancelled first when asked).
  void finishStarted(bool cancelled) {
    // Needs both kept operations, so an action must have started something before. A failed
    // assertion leaves this helper only, not the test that called it.
    ASSERT_TRUE(MainQueue::shared().addOperation(completionOfStarted).has_value());
    // Cancelled before it is added to the queue, so the operation is already cancelled when its
    // turn comes.
    if (cancelled) started->cancel();
    ASSERT_TRUE(MainQueue::shared().addOperation(started).has_value());
    bool idle = false;
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    // The flag is a local captured by reference and is set once the queue has run dry. The ten
    // second limit turns an operation that hangs into a failed expectation.
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
  RetentionTimeDeterminationOperation* determination() const {
    // Null when nothing was started as well as when something of another class was, so one check
    // for null covers both.
    return dynamic_cast<RetentionTimeDeterminationOperation*>(started.get());
  }
  // Links are stored under the name of their kind. A kind without an entry counts as 0, the same
  // as an entry with an empty list.
  static std::size_t linkCount(const DisplayPane_DisplayManager& manager, LinkKind kind) {
    const auto found = manager.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    return found != manager.viewLinks().end() ? found->second.size() : 0;
  }
  static bool hasColumn(const PeptideTable_DisplayManager& manager, const std::string& identifier) {
    const std::vector<std::string> columns = manager.columnIdentifiersInOrder();
    return std::find(columns.begin(), columns.end(), identifier) != columns.end();
  }
  // Picks index in the open chromatogram popover of manager.
  static void pick(PeptideTable_DisplayManager& manager, int index) {
    QWidget* popover = manager.chromatogramSelectorView();
    ASSERT_NE(popover, nullptr);
    auto* chooser = popover->findChild<QComboBox*>();
    ASSERT_NE(chooser, nullptr);
    // The two entries are the two runs of the search group's chromatogram group. A protein group
    // with a single chromatogram has no popover to pick from.
    ASSERT_EQ(chooser->count(), 2);
    // The signal is emitted by hand because Qt sends activated for a user's choice and not when
    // code sets the current index. An index of -1 stands for leaving without a choice; the popover
    // has to be gone in both cases.
    emit chooser->activated(index);
    QApplication::processEvents();
    EXPECT_EQ(manager.chromatogramSelectorView(), nullptr);
  }

  std::shared_ptr<Operation> started;
  std::shared_ptr<Operation> completionOfStarted;
  // Counts windows since the start of the test or since a test last set it to 0.
  int progressWindows = 0;
};

TEST_F(GroupPeptideActionsTest, ChromatogramsOpenThroughTheChooserOrTheGroupsChromatogramIntoOnePane) {
  showJoin();
  // Two rows selected; the right-clicked one becomes the only selection and is shown.
  joinPane->peptideTableController().setSelectionIndexes({0, 1});
  joinPane->setClickedRow(rowOf(*joinPane, joined));
  joinPane->displayPeptideChromatogram();
  EXPECT_EQ(joinPane->peptideTableController().selectionIndexes(),
            PeptideTable_DisplayManager::Rows::IndexSet{rowOf(*joinPane, joined)});
  // The order of runs within the group is not fixed here, so the index of the wanted run is looked
  // up: 0 if it comes first, else 1.
  pick(*joinPane, runs->chromatograms()[0] == run ? 0 : 1);
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(*joinPane, LinkKind::IonChromatogram));
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_EQ(grid->viewLocation(*chromatogram), (Point{1, 0}));
  joinPane->displayMZChromatogram();
  pick(*joinPane, -1);  // dismissed: nothing more
  joinPane->displayMZChromatogram();
  pick(*joinPane, runs->chromatograms()[0] == run ? 0 : 1);
  // The second chromatogram goes into the pane that is already linked: the pointer is the same and
  // the number of links stays at 1, although three actions were called.
  EXPECT_EQ(linkedPane(*joinPane, LinkKind::IonChromatogram), chromatogram);
  EXPECT_EQ(linkCount(*joinPane, LinkKind::IonChromatogram), 1u);

  showKinases();
  groupPane->setClickedRow(rowOf(*groupPane, member));
  groupPane->displayPeptideChromatogram();
  EXPECT_EQ(groupPane->chromatogramSelectorView(), nullptr) << "a protein group with one chromatogram shows it at once";
  groupPane->displayMZChromatogram();
  EXPECT_NE(dynamic_cast<ChromSpectrum_Display*>(linkedPane(*groupPane, LinkKind::IonChromatogram)), nullptr);
  EXPECT_EQ(linkCount(*groupPane, LinkKind::IonChromatogram), 1u);
  EXPECT_EQ(frontSheet(), nullptr);
}

TEST_F(GroupPeptideActionsTest, MissingChargesChromatogramsAndRowsAreToldOrDoNothing) {
  showJoin();
  showKinases();
  // A charge of 0 is treated like a missing one, so this peptide and lonelyMember lead to the same
  // message.
  lonelyJoined->setCharge(0);
  struct Case {
    const char* name;
    std::function<void()> act;
    QString message;
    QString informative;  // empty with an empty message: nothing told
  };
  const Case cases[] = {
      {"joined peptide of charge 0", [&] { joinPane->peptideChromatograms().displayPeptideChromatogram(lonelyJoined, run); },
       "The peptide chromatogram could not be generated.", "The peptide LONELYK needs to have a charge state assigned"},
      {"group peptide without charge", [&] { groupPane->peptideChromatograms().displayPeptideChromatogram(lonelyMember, run); },
       "The peptide chromatogram could not be generated.", "The peptide LONELYK needs to have a charge state assigned"},
      {"joined peptide without chromatogram", [&] { joinPane->peptideChromatograms().displayPeptideChromatogram(joined, nullptr); },
       "The peptide chromatogram could not be generated.", "The peptides must first be linked to a chromatogram"},
      {"group peptide without chromatogram: silent", [&] { groupPane->peptideChromatograms().displayPeptideChromatogram(member, nullptr); },
       "", ""},
      {"m/z of a row without chromatogram", [&] { groupPane->peptideChromatograms().displayMZChromatogram(member, nullptr); },
       "The peptide chromatogram could not be generated.", "The peptides must first be linked to a chromatogram"},
      {"m/z action of an unlinked protein group",
       [&] {
         // Unlinked just for the call and linked again at once. The alert is already up by then,
         // so restoring the link does not change what is read.
         kinases->setChromatogram(nullptr);
         groupPane->displayMZChromatogram();
         kinases->setChromatogram(run);
       },
       "The chromatogram could not be generated.", "The protein group must first be linked to a chromatogram"},
      {"m/z action of a search group whose chromatogram group is empty",
       [&] {
         // The search group has a chromatogram group here, but one with no runs in it. The message
         // is the same as for having no group at all, which the next case checks.
         join->setChromatogramGroup(context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr));
         joinPane->displayMZChromatogram();
         join->setChromatogramGroup(runs);
       },
       "The chromatogram could not be generated.", "The database search result must first be linked to a chromatogram"},
      {"peptide action of an unlinked search group",
       [&] {
         join->setChromatogramGroup(nullptr);
         joinPane->displayPeptideChromatogram();
         join->setChromatogramGroup(runs);
       },
       "The peptide chromatogram could not be generated.", "The database search result must first be linked to a chromatogram"},
  };
  for (const Case& c : cases) {
    c.act();
    // For the silent case there is no sheet in either queue, and both texts read as empty strings.
    EXPECT_EQ(messageOf(frontSheet()), c.message) << c.name;
    EXPECT_EQ(informativeOf(frontSheet()), c.informative) << c.name;
    closeSheets();
  }
  // The counts are unsigned, so a sum of 0 proves that neither pane opened a linked pane in any of
  // the cases.
  EXPECT_EQ(linkCount(*joinPane, LinkKind::IonChromatogram) + linkCount(*groupPane, LinkKind::IonChromatogram), 0u);

  // With no rows the actions do nothing at all.
  auto* empty = context().insertNewObject<ProteinGroup>("ProteinGroup").value_or(nullptr);
  // The empty group does have a chromatogram, so what stops the actions below is the lack of rows
  // and not a missing link, which would raise an alert.
  empty->setChromatogram(run);
  groupPane->setProteinGroup(empty);
  ASSERT_EQ(groupPane->peptideTableController().count(), 0u);
  EXPECT_FALSE(groupPane->validateAction(PeptideTable_DisplayManager::displayPeptideChromatogramSelector));
  // Called although validation has just refused it: the methods have to cope with an empty table
  // themselves, since code can call them without asking first.
  groupPane->displayPeptideChromatogram();
  groupPane->displayMZChromatogram();
  EXPECT_EQ(frontSheet(), nullptr);
  EXPECT_EQ(linkCount(*groupPane, LinkKind::IonChromatogram), 0u);
}

TEST_F(GroupPeptideActionsTest, ExcludeAndIncludeActOnTheClickedCellOnly) {
  showJoin();
  // Gives the peptide a second quantity in the same run, so that a change to the wrong one of the
  // two would show.
  storeQuantity(*joined, 0.5, 1, heavy->objectID());
  struct Case {
    const char* name;
    std::string column;
    bool include;
    bool plainAcceptable;
    bool heavyAcceptable;
  };
  // The cases build on each other. Both quantities start acceptable; the first excludes the plain
  // one, the second the heavy one, the third changes nothing, and the last brings back the plain
  // one, which leaves true and false.
  const Case cases[] = {
      {"exclude plain", plainColumn(), false, false, true},
      {"exclude the reference group's quantity", heavyColumn(), false, false, false},
      {"a column that is no quantity column", "sequence", true, false, false},
      {"include plain", plainColumn(), true, true, false},
  };
  for (const Case& c : cases) {
    // Another row is selected before each action, so the clicked row has to replace the selection
    // and not merely be added to it.
    joinPane->peptideTableController().setSelectionIndexes({rowOf(*joinPane, lonelyJoined)});
    joinPane->setClickedCell(rowOf(*joinPane, joined), c.column);
    if (c.include) joinPane->includePeptideInQuantityCalculation();
    else joinPane->eliminatePeptideFromQuantityCalculation();
    EXPECT_EQ(joinPane->peptideTableController().selectionIndexes(),
              PeptideTable_DisplayManager::Rows::IndexSet{rowOf(*joinPane, joined)}) << c.name;
    // The quality is an optional, and an empty optional is not equal to false, so a quality that
    // was never set would fail the comparison too.
    EXPECT_EQ(joined->ionVolumeFor(run)->acceptableQuality(), c.plainAcceptable) << c.name;
    EXPECT_EQ(joined->ionVolumeFor(run, heavy->objectID())->acceptableQuality(), c.heavyAcceptable) << c.name;
  }
  showKinases();
  groupPane->setClickedCell(rowOf(*groupPane, member), plainColumn());
  groupPane->eliminatePeptideFromQuantityCalculation();
  EXPECT_EQ(member->ionVolumeFor(run)->acceptableQuality(), std::optional<bool>(false));
}

TEST_F(GroupPeptideActionsTest, RemovingAndResettingForgetQuantitiesAndMeasuredValuesButKeepColumnsAndSaveNothing) {
  showJoin();
  showKinases();
  joined->setElutionTimeMeasured(0.52);
  joined->setMzMeasured(401.01);
  member->setElutionTimeMeasured(0.51);
  // Saves the quantities and measured values, which makes this the state that the rollback further
  // down returns to.
  ASSERT_TRUE(context().save().has_value());
  const std::vector<std::string> joinColumns = joinPane->columnIdentifiersInOrder();

  joinPane->resetDeterminedRetentionTimesAndMZ();
  groupPane->resetDeterminedRetentionTimesAndMZ();
  EXPECT_TRUE(join->ionVolumeGroups().empty());
  EXPECT_TRUE(kinases->ionVolumeGroups().empty());
  // A reset value is 0.0 and not an empty optional, so code that looks for unmeasured peptides has
  // to expect zero.
  EXPECT_EQ(joined->elutionTimeMeasured(), std::optional<double>(0.0));
  EXPECT_EQ(joined->mzMeasured(), std::optional<double>(0.0));
  EXPECT_EQ(member->elutionTimeMeasured(), std::optional<double>(0.0));
  EXPECT_NEAR(member->mzValue(), peptideMz, 1e-9) << "a peptide's m/z stays";
  EXPECT_EQ(joinPane->columnIdentifiersInOrder(), joinColumns);
  EXPECT_TRUE(context().hasChanges());

  // Undoes the reset and brings the saved quantities back. Without it both groups would already be
  // empty and the removal would prove nothing.
  context().rollback();
  joinPane->removeQuantifications();
  groupPane->removeQuantifications();
  EXPECT_TRUE(join->ionVolumeGroups().empty());
  EXPECT_TRUE(kinases->ionVolumeGroups().empty());
  EXPECT_EQ(joinPane->columnIdentifiersInOrder(), joinColumns);
  // Nothing left to remove: the tables are reloaded all the same and nothing breaks.
  joinPane->removeQuantifications();
  // The removals leave their changes pending, so the user can still discard them.
  EXPECT_TRUE(context().hasChanges());
}

TEST_F(GroupPeptideActionsTest, ASearchGroupDeterminesRetentionTimesInAChosenChromatogram) {
  showJoin();
  joinPane->peptideTableController().setSelectionIndexes({rowOf(*joinPane, joined)});
  joined->setElutionTimeMeasured(0.3);  // a pending change that starting saves

  // Without a chromatogram group there is no chromatogram to determine in: disabled, nothing saved.
  join->setChromatogramGroup(nullptr);
  EXPECT_FALSE(joinPane->validateAction(PeptideTable_DisplayManager::deNovoRetentionTimeDeterminationSelector));
  joinPane->deNovoRetentionTimeDeterminationOfSelectedPeptides();
  EXPECT_EQ(joinPane->chromatogramSelectorView(), nullptr);
  EXPECT_EQ(started, nullptr);
  // The pending elution time is still unsaved, which shows that the refused action returned before
  // it reached the save.
  EXPECT_TRUE(context().hasChanges());

  join->setChromatogramGroup(runs);
  EXPECT_TRUE(joinPane->validateAction(PeptideTable_DisplayManager::deNovoRetentionTimeDeterminationSelector));
  joinPane->deNovoRetentionTimeDeterminationOfSelectedPeptides();
  EXPECT_EQ(started, nullptr) << "nothing starts before a chromatogram is picked";
  // Picks the first run in the group's order, whichever it is, so the chromatogram is compared
  // with the first entry and not with a named run.
  pick(*joinPane, 0);
  ASSERT_NE(determination(), nullptr);
  // Picking the chromatogram saved the pending change before the operation was handed to the
  // starter.
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(determination()->chromatogramID(), runs->chromatograms()[0]->objectID());
  EXPECT_EQ(determination()->peptideIDs(), std::vector<ManagedObjectID>{joined->objectID()});
  EXPECT_FALSE(determination()->consider18OLabel());
  EXPECT_EQ(determination()->progressManager()->state().messageText, "Determining Peptide Retention Times");
  // The reason is registered when the work starts and has to be released even after a
  // cancellation, which the last line of the test checks.
  EXPECT_EQ(delegate.terminationActivityCounter().activeReasons(), std::vector<std::string>{"Determination of retention times"});
  finishStarted(true);
  EXPECT_EQ(messageOf(paneSheet()), "Retention time determination was cancelled.");
  closeSheets();
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

TEST_F(GroupPeptideActionsTest, AProteinGroupIsAskedAboutItsLabelOnlyWhenLabelled) {
  showKinases();
  struct Case {
    std::optional<double> degree;
    // Zero serves as a marker for no question, as the answers used below are button codes.
    int answer;  // 0: no question expected
    bool considered;
  };
  // A degree of 0.0 starts at once without the label. With 0.5 the question appears: the first
  // button makes the operation consider the label, the code after it starts the operation without.
  for (const Case& c : {Case{0.0, 0, false}, Case{0.5, Alert::firstButtonReturn, true}, Case{0.5, Alert::firstButtonReturn + 1, false}}) {
    // Forgets the operation of the round before, so that the check for null before the answer
    // looks at this round.
    started.reset();
    kinases->setO18LabellingDegree(c.degree);
    groupPane->deNovoRetentionTimeDeterminationOfSelectedPeptides();
    if (c.answer != 0) {
      EXPECT_EQ(started, nullptr) << "the answer comes first";
      ASSERT_EQ(messageOf(paneSheet()).toStdString(), GroupPeptideActionRules::o18QuestionMessage);
      paneSheet()->done(c.answer);
      QApplication::processEvents();
    }
    ASSERT_NE(determination(), nullptr) << c.degree.value_or(-1);
    EXPECT_EQ(determination()->consider18OLabel(), c.considered);
    EXPECT_EQ(determination()->chromatogramID(), run->objectID());
    EXPECT_TRUE(determination()->peptideIDs().empty()) << "no selection: an empty list";
    // Ending the operation as cancelled closes the round, and its alert has to go too, or the next
    // round would read that one in place of the question.
    finishStarted(true);
    closeSheets();
  }
}

TEST_F(GroupPeptideActionsTest, ACompletionWithoutItsPaneOnlySaves) {
  showKinases();
  groupPane->deNovoRetentionTimeDeterminationOfSelectedPeptides();
  ASSERT_NE(determination(), nullptr);
  // Starting has already saved, so this is a new pending change. It can only reach the store if
  // the completion saves it.
  member->setElutionTimeMeasured(0.49);  // as if the operation had found it
  // The pane is removed from the arrangement and the test's own reference is dropped as well;
  // while either remained, the completion could still find its pane.
  arrangement->removeViewController(*groupPane);
  groupPane.reset();
  QApplication::processEvents();
  finishStarted(false);
  EXPECT_FALSE(context().hasChanges());
  // With no pane left there is nobody to tell, and the alert must not move to the application's
  // queue instead.
  EXPECT_EQ(appModalSheet(), nullptr);
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

TEST_F(GroupPeptideActionsTest, LinksAddTheirColumnsOnceTheirOperationHasEndedUnlessCancelled) {
  RunOperationRegistry& registry = services().registry<RunOperationRegistry>();
  bool cancelling = false;
  // The flag is captured by reference and read for each request, so a round sets it before it
  // links.
  registry.registerPeptideQuantifier([&cancelling](PeptideQuantificationRequest request) {
    return std::make_shared<CountedQuantification>(std::move(request), cancelling);
  });
  showJoin();
  auto* others = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  ASSERT_TRUE(others->mutableChromatograms().insert(run2).has_value());
  ASSERT_TRUE(context().save().has_value());
  struct Case {
    bool cancelled;
    QString message;
  };
  for (const Case& c : {Case{true, "Peptide quantification cancelled."}, Case{false, "Peptide Quantification Completed"}}) {
    cancelling = c.cancelled;
    // Each round starts out linked to the first group with a column for its run, because linking
    // to the other group takes both away.
    join->setChromatogramGroup(runs);
    joinPane->addIonTableColumnForChromatogram(run);
    Error error = Error::unsupported("untouched");
    ASSERT_TRUE(joinPane->linkToChromatogramGroup(others, true, false, &error)) << error.message();
    EXPECT_FALSE(hasColumn(*joinPane, plainColumn())) << "the current group's columns go at once";
    // The quantification runs on the main queue, so the test drives that queue until the alert
    // appears, for at most twenty seconds.
    EXPECT_TRUE(MainQueue::shared().runUntil([this] { return paneSheet() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(messageOf(paneSheet()), c.message);
    EXPECT_EQ(informativeOf(paneSheet()), c.cancelled ? QString() : QStringLiteral("3 peptides quantified."));
    // The new group's column appears only after a completed quantification; after a cancelled one
    // neither the old nor the new column is there.
    EXPECT_EQ(hasColumn(*joinPane, uriOfObject(*run2)), !c.cancelled);
    closeSheets();
    joinPane->removeColumnsOfChromatogram(run2);
  }
  // The registered function refers to a local of this test and has to be taken out before that
  // local goes away.
  registry.registerPeptideQuantifier(nullptr);
}

TEST_F(GroupPeptideActionsTest, RefusedLinksChangeNoColumnsAndTheProteinGroupPresentsTheReason) {
  showJoin();
  const std::vector<std::string> columns = joinPane->columnIdentifiersInOrder();
  ASSERT_TRUE(hasColumn(*joinPane, plainColumn()));
  // The text serves as a marker: if it is still there after a call, the call did not set the
  // error.
  Error error = Error::unsupported("untouched");
  EXPECT_FALSE(joinPane->links().linkToChromatogram(nullptr, true, false, &error));
  EXPECT_EQ(error.message(), "untouched") << "nothing to link sets no error";
  EXPECT_FALSE(joinPane->linkToChromatogramGroup(nullptr, true, false, &error)) << "no group to link";
  EXPECT_NE(error.message(), "untouched");
  std::vector<std::string> after = joinPane->columnIdentifiersInOrder();
  std::vector<std::string> before = columns;
  // Both lists are sorted first, so the check is that the same columns are present; their
  // positions may differ after they were removed and added again.
  std::sort(after.begin(), after.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before) << "the columns removed at once come back";
  EXPECT_NE(joined->ionVolumeFor(run), nullptr) << "and their quantities stayed";
  EXPECT_EQ(frontSheet(), nullptr) << "the search group leaves the telling to its caller";

  showKinases();
  Error refused = Error::unsupported("untouched");
  EXPECT_FALSE(groupPane->linkToChromatogramGroup(nullptr, false, false, &refused));
  EXPECT_NE(refused.message(), "untouched");
  EXPECT_EQ(frontSheet(), nullptr) << "a caller that takes the error tells it, so that it is told once";
  // Passing no error object is what makes the pane show the alert itself. The text must match the
  // error given to the caller above, so both ways tell the same reason.
  EXPECT_FALSE(groupPane->linkToChromatogramGroup(nullptr, false, false, nullptr));
  EXPECT_EQ(messageOf(paneSheet()).toStdString(), refused.message()) << "without one the pane tells it";
}

TEST_F(GroupPeptideActionsTest, UnlinksRemoveTheColumnsOfWhatWasUnlinked) {
  showJoin();
  showKinases();
  ASSERT_TRUE(hasColumn(*joinPane, plainColumn()));
  ASSERT_TRUE(hasColumn(*groupPane, plainColumn()));
  ASSERT_TRUE(hasColumn(*groupPane, heavyColumn()));

  // A protein group without chromatogram group: unlinking from it does nothing.
  groupPane->unlinkFromChromatogramGroup();
  EXPECT_TRUE(hasColumn(*groupPane, plainColumn()));

  // Both columns belong to the same run, so unlinking that run removes the plain one and the
  // reference group's together.
  groupPane->links().unlinkFromChromatogram();
  EXPECT_FALSE(hasColumn(*groupPane, plainColumn()));
  EXPECT_FALSE(hasColumn(*groupPane, heavyColumn()));
  EXPECT_EQ(kinases->chromatogram(), nullptr);
  EXPECT_FALSE(context().hasChanges()) << "saved";

  joinPane->unlinkFromChromatogramGroup();
  EXPECT_FALSE(hasColumn(*joinPane, plainColumn()));
  EXPECT_EQ(join->chromatogramGroup(), nullptr);
  EXPECT_EQ(frontSheet(), nullptr);
}

TEST_F(GroupPeptideActionsTest, UnlinkingByThresholdCountsFragmentSpectraAndShowsProgressFromFiftyOne) {
  showJoin();
  auto* protein = joined->proteinIDJoined();
  // Each peptide gets exactly one new spectrum, so the number of spectra unlinked equals the
  // number of peptides below the threshold.
  const auto addScored = [&](double score) {
    PeptideIDJoined* made = joinedPeptide("SCORED", protein);
    made->setScore(score);
    auto* spectrum = context().insertNewObject<FragmentSpectrum>("FragmentSpectrum").value_or(nullptr);
    EXPECT_TRUE(made->mutableFragmentSpectrum().insert(spectrum).has_value());
    return made;
  };
  // The peptides of the fixture would add to the counts in the alerts, so they are deleted before
  // the scored ones are made.
  for (PeptideIDJoined* each : join->peptideIDsJoined()) ASSERT_TRUE(context().deleteObject(each).has_value());
  std::vector<PeptideIDJoined*> scored;
  for (double score : {45.0, 30.0, 30.0, 12.0, 5.0}) scored.push_back(addScored(score));
  ASSERT_TRUE(context().save().has_value());

  // Through the pane's sheet: a score threshold typed, the unlink button pressed.
  DatabaseSearchJoinPeptide_Display* pane = joinPane->peptideDisplay();
  pane->unlinkFragmentSpectra();
  QDialog* sheet = pane->unlinkingSheet();
  ASSERT_NE(sheet, nullptr);
  auto* score = qobject_cast<QLineEdit*>(findByTag(sheet, PeptideUnlinkingSheet::scoreThresholdFieldTag));
  ASSERT_NE(score, nullptr);
  // A score equal to the threshold is kept: with 30, the peptides at 45, 30 and 30 stay and those
  // at 12 and 5 are unlinked, which gives the 2 and 3 in the alert.
  score->setText("30");
  qobject_cast<QPushButton*>(findByTag(sheet, PeptideUnlinkingSheet::unlinkByThresholdButtonTag))->click();
  QApplication::processEvents();
  EXPECT_EQ(messageOf(paneSheet()), "2 fragment spectra unlinked.");
  EXPECT_EQ(informativeOf(paneSheet()), "3 peptides remained assigned to fragment spectra.");
  EXPECT_TRUE(scored[2]->fragmentSpectrum().size() == 1 && scored[3]->fragmentSpectrum().empty());
  EXPECT_EQ(progressWindows, 0);
  EXPECT_FALSE(context().hasChanges());
  closeSheets();

  // Fifty peptides to unlink show no progress window; fifty-one do.
  for (int count : {50, 51}) {
    std::vector<PeptideIDJoined*> poor;
    // A score of 1 lies below the threshold of 3 used here, while the five earlier peptides, the
    // lowest at 5, lie above it. The alert's count is therefore exactly the number made in this
    // round.
    for (int index = 0; index < count; ++index) poor.push_back(addScored(1.0));
    // Set back so that the second round does not count windows of the first.
    progressWindows = 0;
    joinPane->links().unlinkPeptidesWithThresholdOfType("3", "databaseThreshold");
    EXPECT_EQ(progressWindows, count == 51 ? 1 : 0) << count;
    EXPECT_EQ(messageOf(paneSheet()).toStdString(), std::to_string(count) + " fragment spectra unlinked.");
    for (PeptideIDJoined* each : poor) each->setScore(100.0);  // out of the next round
    closeSheets();
  }

  // A type nobody knows changes nothing and tells nothing; a threshold that is no number is refused.
  joinPane->links().unlinkPeptidesWithThresholdOfType("30", "rank");
  EXPECT_EQ(paneSheet(), nullptr);
  joinPane->links().unlinkPeptidesWithThresholdOfType("high", "significanceLevel");
  EXPECT_EQ(messageOf(paneSheet()), "No peptide was unlinked.");
}

TEST_F(GroupPeptideActionsTest, AFailedSaveAfterUnlinkingIsToldWithItsReason) {
  showJoin();
  auto* stranger = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  // Puts a string where the store expects another type, which makes the next save fail. The object
  // has nothing to do with the peptides, so the unlinking itself still works.
  ASSERT_TRUE(stranger->setValueForKey("quantity", std::any(std::string("not a dictionary"))).has_value());
  joinPane->links().unlinkPeptidesWithThresholdOfType("60", "databaseThreshold");
  EXPECT_EQ(messageOf(paneSheet()), "Could not save the store after unlinking peptides from their fragment spectra.");
  EXPECT_TRUE(informativeOf(paneSheet()).startsWith("Reason: "));
  // The two alerts are queued: the failed save is told first, and the count appears only once that
  // alert has been ended.
  paneSheet()->done(Alert::firstButtonReturn);
  QApplication::processEvents();
  EXPECT_EQ(messageOf(paneSheet()), "1 fragment spectrum unlinked.") << "LONELYK was linked to none";
}

TEST_F(GroupPeptideActionsTest, BothGroupPanesMeasureIsotopesInTheirChromatogramsAndShowOnePatternBelow) {
  // The recorder lives on this test's stack, so the services are set back to null before the test
  // ends.
  RecordedIsotopeWindows windows;
  paneEnvironment.windowServices->setIsotopeDistributionWindows(&windows);
  showKinases();
  groupPane->peptideTableController().setSelectionIndexes({rowOf(*groupPane, member)});
  groupPane->performAction(PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector, nullptr);
  EXPECT_EQ(started, nullptr) << "one pair is measured at once";
  EXPECT_EQ(windows.shownFor, kinases);
  EXPECT_EQ(windows.shownRows.size(), 1u);
  // The opener is known by its display interface, so the pane is cast to that base class to
  // compare the same address.
  EXPECT_EQ(windows.shownBy.lock().get(), static_cast<IsotopeClusterDisplay*>(groupPane.get()));
  // Without a selection every row, in both runs of the search group's chromatogram group.
  showJoin();
  joinPane->showIsotopeDistributionWindowForPeptides();
  EXPECT_EQ(windows.shownFor, join);
  // The number of rows is that of the table, one for each peptide, although two runs are measured
  // for each of them.
  EXPECT_EQ(windows.shownRows.size(), joinPane->numberOfRowsInTableView());

  ASSERT_TRUE(groupPane->displayIsotopicDistribution(*member, nullptr, *run).has_value());
  auto* spectrum = dynamic_cast<Spectrum_Display*>(linkedPane(*groupPane, LinkKind::IonSpectrum));
  ASSERT_NE(spectrum, nullptr);
  // A chromatogram is passed where a peptide is expected, which must give an error with a fixed
  // code and not a crash.
  Expected<void> refused = joinPane->displayIsotopicDistribution(*run, nullptr, *run);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), 111);
  paneEnvironment.windowServices->setIsotopeDistributionWindows(nullptr);

  // A search group without a chromatogram group has none to measure in.
  join->setChromatogramGroup(nullptr);
  joinPane->showIsotopeDistributionWindowForPeptides();
  // This alert is in the application's queue and not in that of the pane's window.
  EXPECT_EQ(informativeOf(appModalSheet()), "No chromatogram found to extract the isotopic distribution of.");
  closeSheets();
}

TEST_F(GroupPeptideActionsTest, ASearchGroupMakesMarkerGroupsOnlyWithAReachableChromatogram) {
  RecordedConversionSheet sheets;
  // The opener in place before is remembered and put back at the end, because the recorder is
  // local to this test.
  PaneSheetOpener* before = paneEnvironment.windowServices->paneSheets();
  paneEnvironment.windowServices->setPaneSheets(&sheets);
  services().registry<RunOperationRegistry>().registerSequenceToMarkerConverter(
      [this](SequenceToMarkerConversionRequest request) {
        return std::make_shared<KeptConversion>(services(), std::move(request));
      });
  showJoin();
  DatabaseSearchJoinPeptide_Display* pane = joinPane->peptideDisplay();
  // Kept in a local, since the link is cleared for the first half of the test and needed again for
  // the second.
  ChromatogramGroup* linked = join->chromatogramGroup();
  join->setChromatogramGroup(nullptr);
  pane->createMolecularMarkerGroupFromSequences();
  EXPECT_EQ(messageOf(appModalSheet()), "Could not generate a Molecular Marker Group");
  // The check for a chromatogram comes before the sheet, so the user does not fill it in for
  // nothing.
  EXPECT_FALSE(sheets.settings.has_value()) << "no sheet";
  closeSheets();

  join->setChromatogramGroup(linked);
  // The same action as before, but called through its selector, which also checks that the
  // selector leads to it.
  pane->performAction(DatabaseSearchJoinPeptide_Display::createMolecularMarkerGroupFromSequencesSelector, nullptr);
  ASSERT_TRUE(sheets.settings.has_value());
  EXPECT_EQ(sheets.settings->databaseSearchGroupID, join->objectID());
  EXPECT_EQ(sheets.settings->typeOfConversion, 1);
  // Cancelling the sheet makes nothing.
  sheets.completion(PaneSheetOpener::conversionConfirmed + 1);
  EXPECT_EQ(started, nullptr);
  paneEnvironment.windowServices->setPaneSheets(before);
}

}  // namespace
}  // namespace tessivane::testing
