// What both result panes do with their result as a whole, over the peptide pane of a search linked
// to a synthetic run: switching between the peptide pane and the search result pane with their
// links, a protein group pane dropped on the pane, the script commands, the exports and the
// residue replacement.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtWidgets/QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ops/MainQueue.h"
#include "stored/ChromatogramGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives the peptide pane and the search result pane in a live grid window and checks the effect
// on links, selections, stored objects and written files. Sheets and Mascot exports go to two
// recorders owned by the fixture, so a test sees which object was handed over without a real
// dialog or file. Each test starts from the world's `manager` and `pane`. Switching replaces both,
// so the helpers look the new manager up in the arrangement instead. Queued work has to be
// drained, or waited for, before its outcome is read.
class RecordedReplacement final : public PaneSheetOpener {
public:
  // Keeps the reload callback without running it, so a test can change the data first and then
  // play the part of a finished sheet.
  void beginAminoAcidReplacementSheet(QWidget*, ManagedObject* container, std::function<void()> reload) override {
    replacedIn = container;
    reloadPeptides = std::move(reload);
  }
  void beginMarkerMassChangeSheet(QWidget*, MolecularMarkerGroup*, std::function<void()>) override {}
  void beginSequenceToMarkerSheet(QWidget*, const SequenceToMarkerSettings&,
                                  std::function<void(int)>) override {}
  ManagedObject* replacedIn = nullptr;
  // Empty until a replacement sheet is asked for; test it before calling, since calling an empty
  // std::function throws.
  std::function<void()> reloadPeptides;
};

// Export actions that note the search result asked for as Mascot XML.
class RecordedExports final : public ExportActions {
public:
  void exportChromatogramInMZMLFormat(Chromatogram*) override {}
  void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* exported) override { mascot = exported; }
  void exportIonGroupInTextFormat(IonGroup*) override {}
  void exportSpectrumInTextFormat(SpectrumSingle*) override {}
  DatabaseSearchResult* mascot = nullptr;
};

class ResultPaneActionsTest : public PeptideQuantityWorld {
protected:
  // Points at a fixture member, so the recorder outlives the panes, which TearDown takes down
  // before any member is destroyed.
  ExportActions* exportActions() override { return &exports; }
  // The world's SetUp has to run first: it sets the `windowServices` pointer used here. The
  // arrangement already exists by then, but the sheet opener is set in the services object behind
  // that pointer, not in the environment itself.
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
    registerGroupPaneKinds(PaneKindRegistry::shared());
    paneEnvironment.windowServices->setPaneSheets(&sheets);
  }
  // Closes leftover sheets while the window still exists, because the world's TearDown destroys it
  // and `sheet()` then finds nothing. Closing one sheet may bring up another, hence the loop; the
  // limit of 10 keeps a sheet that returns each time from hanging the run.
  void TearDown() override {
    for (int guard = 0; guard < 10 && sheet() != nullptr; ++guard) sheet()->done(QDialog::Rejected);
    PeptideQuantityWorld::TearDown();
  }
  // The null check matters when SetUp stops at a failed assertion before the window is made, since
  // GoogleTest still calls TearDown.
  QDialog* sheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  // Waits up to ten seconds for the main queue to report itself idle, then lets Qt deliver the
  // events that work has posted. Call it between an action that defers work and the checks on its
  // result.
  void drainMainQueue() {
    bool idle = false;
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
  // Returns the first shown manager of exactly this class, or null. The cast alone would also
  // accept a derived manager; the `typeid` comparison rules that out, so a null result can prove
  // that a pane of this kind is gone.
  template <typename Manager>
  std::shared_ptr<Manager> shownManagerOfKind() const {
    for (const auto& shown : arrangement->allViewControllers())
      if (auto typed = std::dynamic_pointer_cast<Manager>(shown); typed != nullptr && typeid(*typed) == typeid(Manager))
        return typed;
    return nullptr;
  }
  // The pane at the far end of the first link of this kind, or null when there is none. The shown
  // pane may be the source or the target of the link, so the end that is not its own is picked. It
  // takes the manager as an argument because after a switch the world's `linkedPane` would still
  // read the old one.
  static DisplayPane* partnerOf(const DisplayPane_DisplayManager& shown, LinkKind kind) {
    const auto found = shown.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == shown.viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    return link.sourceOfLinkManager() == &shown ? link.targetOfLink() : link.sourceOfLink();
  }
  // Adds the result pane beside the peptide pane. The empty context names no view type, unlike the
  // world's SetUp, which asks for the peptide view explicitly.
  std::shared_ptr<DatabaseSearch_DisplayManager> showResultPane() {
    return std::dynamic_pointer_cast<DatabaseSearch_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = result}, {}));
  }

  RecordedReplacement sheets;
  RecordedExports exports;
};

TEST_F(ResultPaneActionsTest, SwitchingPanesKeepsThePlaceAndTheChromatogramAndSpectrumLinks) {
  // The chromatogram command works on the clicked row, so the row has to be set first.
  manager->setClickedRow(rowOf(peptide));
  manager->displayPeptideChromatogram();
  DisplayPane* chromatogram = partnerOf(*manager, LinkKind::IonChromatogram);
  ASSERT_NE(chromatogram, nullptr);
  DisplayPane* spectrum = manager->fragments().display(*fragment, *peptide);
  ASSERT_NE(spectrum, nullptr);
  // Read before the switch, because the peptide pane is no longer in the grid afterwards.
  const Point place = grid->viewLocation(*pane);

  pane->displayProteinView();
  auto results = shownManagerOfKind<DatabaseSearch_DisplayManager>();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(shownManagerOfKind<DatabaseSearchPeptide_DisplayManager>(), nullptr) << "the peptide pane is gone";
  EXPECT_EQ(grid->viewLocation(*results->view()), place);
  // Compares pane pointers, so the links must lead to the very panes opened before; newly made
  // panes showing the same data would fail.
  EXPECT_EQ(partnerOf(*results, LinkKind::IonChromatogram), chromatogram);
  EXPECT_EQ(partnerOf(*results, LinkKind::PrecursorLink), spectrum);

  results->resultDisplay()->displayDatabasePeptideView();
  auto peptides = shownManagerOfKind<DatabaseSearchPeptide_DisplayManager>();
  ASSERT_NE(peptides, nullptr);
  EXPECT_EQ(shownManagerOfKind<DatabaseSearch_DisplayManager>(), nullptr);
  EXPECT_EQ(grid->viewLocation(*peptides->view()), place);
  EXPECT_EQ(partnerOf(*peptides, LinkKind::IonChromatogram), chromatogram);
  EXPECT_EQ(partnerOf(*peptides, LinkKind::PrecursorLink), spectrum);
}

// The two directions differ when the result is null: the result pane ignores the command and
// stays, while the peptide pane goes away without a successor.
TEST_F(ResultPaneActionsTest, APaneWhoseResultIsGoneIsOnlyRemovedByTheSwitchToTheResultPane) {
  auto results = showResultPane();
  ASSERT_NE(results, nullptr);
  results->setSearchResult(nullptr);
  results->resultDisplay()->displayDatabasePeptideView();
  EXPECT_NE(shownManagerOfKind<DatabaseSearch_DisplayManager>(), nullptr) << "without a result the result pane stays";

  // Both panes are shown at this point. A replacement would leave the count unchanged, so one less
  // means removal alone.
  const std::size_t before = arrangement->allViewControllers().size();
  manager->setSearchResult(nullptr);
  pane->displayProteinView();
  EXPECT_EQ(arrangement->allViewControllers().size(), before - 1) << "removed, and nothing in its place";
  EXPECT_EQ(shownManagerOfKind<DatabaseSearchPeptide_DisplayManager>(), nullptr);
}

TEST_F(ResultPaneActionsTest, ShowingAFragmentSpectrumSelectsItsProteinAndThenThePeptide) {
  auto* protein = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  protein->setProteinAccession(std::string("P1"));
  protein->setDatabaseSearchResult(result);
  ASSERT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
  // A second protein without peptides, so that selecting the right row is a real choice and not
  // the only one possible.
  auto* other = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  other->setProteinAccession(std::string("P0"));
  other->setDatabaseSearchResult(result);
  auto results = showResultPane();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->proteinTableController().count(), 2u);
  EXPECT_TRUE(results->displayFragmentSpectrum(fragment, peptide, nullptr));
  ASSERT_EQ(results->proteinTableController().selectionIndexes().size(), 1u);
  // Goes from the selected row back to the stored object, so the check does not depend on how the
  // table sorts P0 and P1.
  EXPECT_EQ(results->proteinAtRow(*results->proteinTableController().selectionIndexes().begin()), protein);
  ASSERT_EQ(results->peptideTableController().selectionIndexes().size(), 1u);
  EXPECT_EQ(results->peptideAtRow(*results->peptideTableController().selectionIndexes().begin()), peptide);
}

TEST_F(ResultPaneActionsTest, ADroppedProteinGroupIsRelatedAndWithOptionResetOnlyWhenNotCancelled) {
  constexpr std::size_t no = 1;
  constexpr std::size_t cancel = 2;
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::size_t answer;
    bool reset;
  };
  // With the mask reduced to copy, the answer decides: `cancel` keeps the peptide's values, while
  // `no` still resets them. With the full mask nothing is reset, even though the same `no` is
  // supplied.
  const Case cases[] = {
      {"Option, cancelled", DragOperation::copy, cancel, false},
      {"Option, answered", DragOperation::copy, no, true},
      {"no Option", DragOperation::copy | DragOperation::link | DragOperation::move, no, false},
  };
  for (const Case& c : cases) {
    auto* group = context().insertNewObject<ProteinGroup>("ProteinGroup").value_or(nullptr);
    auto* member = context().insertNewObject<Protein>("Protein").value_or(nullptr);
    member->setProteinGroup(group);
    // A sequence the search does not hold: relating leaves it as it was.
    auto* unmatched = context().insertNewObject<Peptide>("Peptide").value_or(nullptr);
    unmatched->setSequence(std::string("NOMATCHK"));
    // 12.5 and 3 differ from the reset values 0.0 and 1, so an untouched peptide cannot be
    // mistaken for a reset one.
    unmatched->setElutionTime(12.5);
    unmatched->setChargeState(3);
    unmatched->setProtein(member);
    ASSERT_TRUE(context().save().has_value());
    auto groupPane = arrangement->addViewControllerForDataObject(
        RepresentedObject{.storedObject = group},
        Value::Dictionary{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string("ProteinGroupPeptideView"))}});
    ASSERT_NE(groupPane, nullptr) << c.name;
    QMimeData data;
    // The type carries no bytes, so the group can only be found through the drag's source, not in
    // the data.
    data.setData(pasteboardType("ProteinGroupLinkage"), QByteArray());
    DragInfo drag;
    drag.sourceManager = groupPane.get();
    drag.sourcePane = groupPane->view();
    drag.mimeData = &data;
    drag.sourceOperationMask = c.mask;

    // Entering offers a link whatever the mask, even when the source allows copy alone.
    EXPECT_EQ(pane->draggingEntered(drag), DragOperation::link) << c.name;
    ASSERT_NE(pane->infoPopover(), nullptr);
    // Supplied before the drop, so that it is ready when the question comes up.
    delegate.scriptedInteraction().addAnswer(c.answer);
    EXPECT_TRUE(pane->performDragOperation(drag)) << c.name;
    // The relating may still be queued when the drop returns; the peptide is read only once the
    // queue is idle.
    drainMainQueue();
    EXPECT_EQ(unmatched->elutionTime() == 0.0, c.reset) << c.name;
    EXPECT_EQ(unmatched->chargeState() == 1, c.reset) << c.name;
    // Takes this case's group pane away, so the next case starts with its own.
    groupPane->view()->cut();
  }

  // Anything else is refused and closes the popover.
  QMimeData other;
  // Each refused drag breaks one condition: this one has the right type but no source pane, the
  // next has a source pane but only plain text.
  other.setData(pasteboardType("ProteinGroupLinkage"), QByteArray());
  DragInfo fromElsewhere;  // no source pane: another program's drag
  fromElsewhere.mimeData = &other;
  fromElsewhere.sourceOperationMask = DragOperation::link;
  EXPECT_EQ(pane->draggingEntered(fromElsewhere), DragOperation::none);
  EXPECT_FALSE(pane->performDragOperation(fromElsewhere));
  QMimeData text;
  text.setText(QStringLiteral("P02769"));
  DragInfo plainText;
  plainText.sourcePane = pane;
  plainText.mimeData = &text;
  plainText.sourceOperationMask = DragOperation::link;
  EXPECT_EQ(pane->draggingEntered(plainText), DragOperation::none);
  EXPECT_TRUE(pane->infoPopover() == nullptr || !pane->infoPopover()->isVisible());
}

TEST_F(ResultPaneActionsTest, ScriptCommandsShowThePeptidesSpectraOrSayWhyNot) {
  auto* elsewhere = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  elsewhere->setChromatogramName("Run 9");
  struct Case {
    const char* name;
    ManagedObject* ion;
    ManagedObject* chromatogram;
    std::string error;
  };
  // An empty `error` marks the case that must succeed. The others each spoil one thing, and their
  // message has to match in full.
  const Case cases[] = {
      {"shown", peptide, run, ""},
      {"no ion", nullptr, run,
       "No peptide quantification spectrum could be displayed since no peptide has been indicated."},
      {"not a peptide", run, run,
       "No peptide quantification spectrum could be displayed since the object whose quantity should be shown is not "
       "an identified peptide."},
      {"no chromatogram", peptide, nullptr,
       "No peptide quantification spectrum could be displayed since no chromatogram has been indicated."},
      {"no spectrum", lonely, run,
       "No peptide quantification spectrum could be displayed since the peptide LONELYK is not linked to a fragment "
       "spectrum."},
      {"outside the result", peptide, elsewhere,
       "No peptide quantification spectrum could be displayed since the database search  is not linked to the "
       "chromatogram \"Run 9\". Link the database search first to the chromatogram you want to display a quantity "
       "from."},
  };
  for (const Case& c : cases) {
    // Fresh for each case, since an empty text afterwards is what stands for success.
    std::string error;
    DisplayPane* shown = manager->fragments().showPeptideQuantificationChromatogram(c.ion, c.chromatogram, error);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(shown != nullptr, c.error.empty()) << c.name;
  }
  // A chromatogram of the result's group is accepted too.
  auto* group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  ASSERT_TRUE(group->mutableChromatograms().insert(elsewhere).has_value());
  result->setChromatogramGroup(group);
  std::string error;
  manager->fragments().showPeptideQuantificationChromatogram(peptide, elsewhere, error);
  // Checks only that the link is no longer the obstacle: this chromatogram has a name but no
  // spectra, so showing it may fail for another reason.
  EXPECT_EQ(error.find("is not linked to the chromatogram"), std::string::npos) << error;

  error.clear();
  EXPECT_NE(manager->fragments().showPeptideFragmentSpectrum(peptide, error), nullptr);
  EXPECT_EQ(manager->fragments().showPeptideFragmentSpectrum(nullptr, error), nullptr);
  EXPECT_EQ(error, "No peptide fragment spectrum could be displayed since no peptide has been indicated.");
  // `error` still holds the previous message here, so the exact match below also shows that a
  // failure replaces the text instead of adding to it.
  EXPECT_EQ(manager->fragments().showPeptideFragmentSpectrum(lonely, error), nullptr);
  EXPECT_EQ(error,
            "No peptide fragment spectrum could be displayed since the peptide LONELYK is not linked to a "
            "fragment spectrum.");
}

TEST_F(ResultPaneActionsTest, TheQuantitationExportFollowsTheChosenFormatAndWritesIt) {
  auto results = showResultPane();
  ASSERT_NE(results, nullptr);
  DatabaseSearch_Display* resultPane = results->resultDisplay();
  TemporaryFolder folder;
  struct Case {
    int tag;
    QString type;
    std::string holds;
  };
  // Both panels start at txt. Choosing the XML tag must turn that into xml, while the second case
  // expects txt again, so its wait is over at once.
  const Case cases[] = {{xmlFormatTag, "xml", "proteinQuantifications"}, {maxQuantFormatTag, "txt", "Protein IDs"}};
  for (const Case& c : cases) {
    resultPane->saveProteinQuantitation();
    SavePanelWithAccessory* panel = resultPane->exportPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->allowedFileTypes(), QStringList{"txt"}) << "whichever choice the panel shows";
    EXPECT_EQ(panel->message(), "Export the protein quantifications.");
    panel->clickAccessoryChoice(c.tag);
    // The panel may take up the choice through the main queue, so the queue is run until the file
    // type has changed.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return panel->allowedFileTypes() == QStringList{c.type}; },
                                             std::chrono::seconds(10)));
    const std::filesystem::path file = folder.path() / ("quantities." + c.type.toStdString());
    panel->selectFile(QString::fromStdString(file.string()));
    static_cast<QDialog*>(panel)->done(QDialog::Accepted);
    EXPECT_FALSE(panel->followsChoices()) << "the observation ends with the panel";
    // Read straight after the panel closes, so the export has to be complete by then. A file that
    // was never written reads as empty text and fails the search below.
    std::ifstream written(file);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_NE(text.str().find(c.holds), std::string::npos) << c.type.toStdString();
  }
  resultPane->saveProteinQuantitation();
  SavePanelWithAccessory* cancelled = resultPane->exportPanel();
  ASSERT_NE(cancelled, nullptr);
  static_cast<QDialog*>(cancelled)->done(QDialog::Rejected);
  EXPECT_FALSE(cancelled->followsChoices()) << "a cancel ends it too";
}

TEST_F(ResultPaneActionsTest, PeptideListsAndResidueReplacementsWorkOnTheResult) {
  TemporaryFolder folder;
  const std::filesystem::path list = folder.path() / "peptides.txt";
  pane->exportPeptideListTo(list.string());
  std::ifstream written(list);
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_NE(text.str().find("PEPTIDEK"), std::string::npos);
  // The folder "missing" is never created, so the file cannot be opened and the failure has to
  // appear as an alert on the window.
  pane->exportPeptideListTo((folder.path() / "missing" / "peptides.txt").string());
  auto* alert = dynamic_cast<Alert*>(sheet());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageText(), "Could not save the peptide list.");
  // Dismissed here so that the alert does not stay the window's current sheet during the steps
  // that follow.
  alert->done(Alert::firstButtonReturn);

  pane->exportMascotXMLFile();
  EXPECT_EQ(exports.mascot, result);

  pane->replaceAminoAcids();
  EXPECT_EQ(sheets.replacedIn, result);
  ASSERT_TRUE(sheets.reloadPeptides);
  // Stands in for the sheet's work by changing the stored sequence directly; the table is expected
  // to show it after the reload callback.
  peptide->setSequence(std::string("PEPTIDER"));
  sheets.reloadPeptides();
  // The row is looked up after the reload, as the new sequence may have moved it; column 0 shows
  // the sequence.
  const QModelIndex sequence = pane->tableModel()->index(static_cast<int>(rowOf(peptide)), 0);
  EXPECT_EQ(sequence.data(Qt::DisplayRole).toString(), "PEPTIDER");
}

}  // namespace
}  // namespace tessivane::testing
