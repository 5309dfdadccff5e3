// The exports of a pane's shown object, used as a user does: the item of the pane's context menu,
// enabled exactly when the export can act, opens the save panel on the collection window with the
// object's kind and name proposed; the file written reads back, by the exchange format's own
// reader, to an object of the same entity and name; the result alert tells it. The View menu's
// items follow the focused pane.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <filesystem>
#include <string>

#include "exchange/RuvTxtImporter.h"
#include "exchange/XMLImporter.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/Spectrum.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/windows/app/RunningApplication.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Matches by the selector an item sends, not by its title. Null means the menu does not list the
// action, which the tests use both to require an item and to require its absence.
QAction* itemSending(const QMenu& menu, std::string_view selector) {
  for (QAction* item : menu.actions())
    if (sentAction(*item) == selector) return item;
  return nullptr;
}

// The menu the pane shows on a right click (in its first table, for panes whose tables have menus
// of their own), validated as it opens.
QMenu* openedContextMenu(DisplayPane& pane) {
  pane.generateContextMenu();
  QMenu* menu = pane.contextMenu();
  if (menu == nullptr) {
    // The search takes in menus at any depth below the pane, and its first hit is used; with no
    // hit the result stays null for the caller to assert on.
    const QList<QMenu*> tableMenus = pane.findChildren<QMenu*>();
    menu = tableMenus.isEmpty() ? nullptr : tableMenus.front();
  }
  // The signal is emitted by hand and the menu is never popped up. Whatever validates the items on
  // opening runs here, so a caller may read isEnabled() straight after.
  if (menu != nullptr) Q_EMIT menu->aboutToShow();
  return menu;
}

// The document's root object as its reader makes it in context.
StoredObject* readBack(const fs::path& file, ManagedObjectContext& context) {
  // The extension picks the reader: .ruvXML goes to the XML importer, and anything else, .txt
  // included, to the RuvTxtImporter.
  if (file.extension() == ".ruvXML") {
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    // The XML is read into a child of the caller's context, which lives only as long as this
    // block.
    fileContext.setParentContext(&context);
    XMLImporter importer(file, fileContext);
    Expected<void> parsed = importer.parse();
    EXPECT_TRUE(parsed.has_value()) << file << ": " << (parsed ? "" : parsed.error().message());
    // EXPECT_TRUE records a failure but does not leave the function, so the failed case returns by
    // itself; the caller's check for null then stops the test.
    if (!parsed || importer.rootObject() == nullptr) return nullptr;
    // The root object belongs to fileContext, which is destroyed on return. Looking its ID up in
    // the parent context gives an object the caller can keep using; a failed lookup gives null.
    Expected<ManagedObject*> read = context.existingObjectWithID(importer.rootObject()->objectID());
    return read ? dynamic_cast<StoredObject*>(*read) : nullptr;
  }
  RuvTxtImporter importer(file, context);
  Expected<void> read = importer.readDocument();
  EXPECT_TRUE(read.has_value()) << file << ": " << (read ? "" : read.error().message());
  return read ? dynamic_cast<StoredObject*>(importer.rootObject()) : nullptr;
}

// Polls until a visible alert in the window has a text. When the time runs out the result is
// empty, so a comparison with an expected message fails instead of hanging.
QString shownAlertText(QWidget& window) {
  QString text;
  (void)QTest::qWaitFor(
      [&] {
        for (Alert* alert : window.findChildren<Alert*>())
          if (alert->isVisible()) text = alert->messageText();
        return !text.isEmpty();
      },
      testing::guiWaitLimitMs);
  // Ends every alert found in the window, so that this text cannot be read again as the answer to
  // the next export.
  for (Alert* alert : window.findChildren<Alert*>()) alert->done(1000);
  return text;
}

using PaneExports = testing::RunningApplication;

TEST_F(PaneExports, EveryPaneSavesItsObjectFromItsContextMenuAndTheFileReadsBack) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  // The strings are written out for each row because they do not follow from the entity's name:
  // NormIonGroup proposes "Normalization Ion Group", and its alert says "Norm Ion Group" for
  // ruvXML but "Ion Group" for ruvTxt. The extension of file also decides which reader readBack
  // takes.
  struct Case {
    const char* entity;
    const char* viewType;
    std::string_view selector;
    const char* suggested;  // the save panel's proposal
    const char* file;
    const char* successMessage;
  };
  const Case cases[] = {
      {"ProteinGroup", "", "exportAsXML:", "Protein Group-Sample A", "group.ruvXML", "Protein Group successfully as ruvXML-file exported."},
      {"ProteinGroup", "ProteinGroupPeptideView", "exportAsRuvTxt:", "Protein Group-Sample A", "peptides.ruvTxt",
       "Protein Group successfully as ruvTxt-file exported."},
      {"DatabaseSearchResult", "", "exportAsRuvTxt:", "Database Search Result-Sample A", "result.ruvTxt",
       "Database Search successfully as ruvTxt-file exported."},
      {"DatabaseSearchResult", "DatabaseSearchPeptideView", "exportAsXML:", "Database Search Result-Sample A", "result.ruvXML",
       "Database Search successfully as ruvXML-file exported."},
      {"DatabaseSearchJoin", "", "exportAsXML:", "Database Search Group-Sample A", "join.ruvXML",
       "Database Search Group successfully as ruvXML-file exported."},
      {"DatabaseSearchJoin", "DatabaseSearchJoinPeptideView", "exportAsRuvTxt:", "Database Search Group-Sample A", "join.ruvTxt",
       "Database Search Group successfully as ruvTxt-file exported."},
      {"IonGroup", "", "exportAsRuvTxt:", "Ion Group-Sample A", "ions.ruvTxt", "Ion Group successfully as ruvTxt-file exported."},
      {"NormIonGroup", "", "exportAsXML:", "Normalization Ion Group-Sample A", "norm.ruvXML",
       "Norm Ion Group successfully as ruvXML-file exported."},
      {"NormIonGroup", "", "exportAsRuvTxt:", "Normalization Ion Group-Sample A", "norm.ruvTxt",
       "Ion Group successfully as ruvTxt-file exported."},
      {"MarkerFragmentGroup", "", "exportAsXML:", "Fragment Ion Group-Sample A", "fragments.ruvXML",
       "Marker Fragment Group successfully as ruvXML-file exported."},
      {"MolecularMarkerGroup", "", "exportAsRuvTxt:", "Molecular Marker Group-Sample A", "markers.ruvTxt",
       "Molecular Marker Group successfully as ruvTxt-file exported."},
      {"MolecularMarkerGroup", "MolecularMarkerSetView", "exportAsXML:", "Molecular Marker Group-Sample A", "set.ruvXML",
       "Molecular Marker Group successfully as ruvXML-file exported."},
      {"MolecularReferenceGroup", "", "exportAsXML:", "Molecular References-Sample A", "references.ruvXML",
       "Molecular Reference Group successfully as ruvXML-file exported."},
  };
  for (const Case& exported : cases) {
    // Names the row in each failure message. A failed ASSERT ends the whole test, so the rows
    // after it are not run.
    SCOPED_TRACE(std::string(exported.entity) + " " + exported.viewType + " " + std::string(exported.selector));
    // Every row makes its own object under the same name, so the proposals differ only in the kind
    // before "-Sample A".
    auto* object = insert<StoredObject>(exported.entity, "Sample A");
    ASSERT_TRUE(context().save().has_value());
    DisplayPane* pane = showInCollectionWindow(*object, exported.viewType);
    ASSERT_NE(pane, nullptr);
    QMenu* menu = openedContextMenu(*pane);
    ASSERT_NE(menu, nullptr);
    QAction* item = itemSending(*menu, exported.selector);
    ASSERT_NE(item, nullptr) << "the pane's context menu offers the export";
    ASSERT_TRUE(item->isEnabled());
    // The other format of the pane's row is offered beside it.
    EXPECT_NE(itemSending(*menu, exported.selector == "exportAsXML:" ? "exportAsRuvTxt:" : "exportAsXML:"), nullptr);

    item->trigger();
    QFileDialog* panel = nullptr;
    // The condition stores the panel it finds, so the pointer is set for the checks below once the
    // wait succeeds. Searching under the window also proves that the panel belongs to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = window->window()->findChild<QFileDialog*>()) != nullptr && panel->isVisible(); },
                                testing::guiWaitLimitMs));
    // Only the end of the path is compared, since a folder may precede it: for the first row
    // "Protein Group-Sample A." and the panel's own default suffix. value(0) gives an empty string
    // when nothing is selected, so that case fails the check without an index out of range.
    EXPECT_TRUE(panel->selectedFiles().value(0).endsWith(QString::fromUtf8(exported.suggested) + "." +
                                                         panel->defaultSuffix()))
        << panel->selectedFiles().value(0).toStdString();
    const fs::path file = home.path() / exported.file;
    ASSERT_TRUE(answerFilePanel(*window->window(), file));
    // The alert is awaited before the file is looked at, because answering the panel does not by
    // itself show that the export has finished.
    EXPECT_EQ(shownAlertText(*window->window()).toStdString(), exported.successMessage);
    ASSERT_TRUE(fs::exists(file));

    StoredObject* read = readBack(file, context());
    ASSERT_NE(read, nullptr);
    // The file is read into the context that still holds the original, so a different pointer
    // shows that the reader made an object instead of finding the exported one.
    EXPECT_NE(read, object) << "a new object, read from the file";
    EXPECT_EQ(read->entity().name(), object->entity().name());
    EXPECT_EQ(read->objectName(), "Sample A");
    // The wait above takes the first file dialog under the window; a panel left over from this row
    // could be taken for the next row's.
    delete panel;
  }
}

// Triggers the item of pane's menu that sends selector and saves into file.
void exportFromMenu(DisplayPane& pane, std::string_view selector, QWidget& window, const fs::path& file) {
  // A failed ASSERT in this helper returns only from the helper, and the calling test goes on to
  // its own checks. Success means that the panel was answered, not that the file is complete.
  QMenu* menu = openedContextMenu(pane);
  ASSERT_NE(menu, nullptr);
  QAction* item = itemSending(*menu, selector);
  ASSERT_NE(item, nullptr) << selector;
  ASSERT_TRUE(item->isEnabled()) << selector;
  item->trigger();
  ASSERT_TRUE(testing::RunningApplication::answerFilePanel(window, file));
}

// A run's spectrum pane saves its spectrum in all three formats; its map pane writes the whole run
// in the background, and the alert comes once the file is complete.
TEST_F(PaneExports, ASpectrumAndARunReadBackFromTheirPanesExports) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  testing::SyntheticRunSpec spec;
  // Twelve spectra 0.05 min apart, from 0 to 0.55 min, with the ion's apex at 0.3. The spectrum
  // exported below, number 3, lies at 0.15 min, on the ion's rising side.
  spec.startTimes = testing::evenStartTimes(12, 0.0, 0.05);
  spec.ions.push_back(testing::SyntheticIon{.mz = 400.6, .charge = 2, .isotopeIntensities = {1.0, 0.6}, .apexTime = 0.3,
                                            .timeSigma = 0.1, .height = 5000.0});
  Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context(), *control->dataLibrary(), spec);
  ASSERT_TRUE(run.has_value()) << run.error().description();
  run->run->setChromatogramName("Run 7");
  ASSERT_TRUE(context().save().has_value());

  Spectrum* spectrum = run->spectra[3];
  DisplayPane* spectrumPane = showInCollectionWindow(*spectrum);
  ASSERT_NE(spectrumPane, nullptr);
  for (const auto& [selector, name] : {std::pair{"exportAsXML:", "spectrum.ruvXML"}, std::pair{"exportAsRuvTxt:", "spectrum.ruvTxt"},
                                       std::pair{"exportAsText:", "spectrum.txt"}}) {
    SCOPED_TRACE(selector);
    const fs::path file = home.path() / name;
    exportFromMenu(*spectrumPane, selector, *window->window(), file);
    // The selector is a plain character pointer here, so it is wrapped to compare the text and not
    // the address. The text export is not followed by a wait for an alert: its file has to exist
    // once the panel has been answered.
    if (std::string_view(selector) != "exportAsText:") {
      // Position 0 means that the message begins with these words; the rest names the format and
      // differs between the two.
      EXPECT_EQ(shownAlertText(*window->window()).toStdString().find("Spectrum successfully"), 0u);
    }
    ASSERT_TRUE(fs::exists(file));
    StoredObject* read = readBack(file, context());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->entity().name(), spectrum->entity().name());
    // No data point may be lost or added in any of the three formats; the values themselves are
    // not compared.
    EXPECT_EQ(dynamic_cast<SpectrumSingle*>(read)->dataArray().size(), spectrum->dataArray().size());
  }

  DisplayPane* mapPane = showInCollectionWindow(*run->run);
  ASSERT_NE(mapPane, nullptr);
  const fs::path runFile = home.path() / "run.ruvXML";
  exportFromMenu(*mapPane, "exportAsXML:", *window->window(), runFile);
  // This wait orders the test: the run is written in the background, and reading before the alert
  // could meet half a file.
  EXPECT_EQ(shownAlertText(*window->window()).toStdString(), "Chromatogram successfully as ruvXML-file exported.");
  StoredObject* read = readBack(runFile, context());
  ASSERT_NE(read, nullptr);
  auto* readRun = dynamic_cast<Chromatogram*>(read);
  ASSERT_NE(readRun, nullptr);
  EXPECT_EQ(readRun->objectName(), "Run 7");
  EXPECT_EQ(readRun->numberOfSpectra(), run->run->numberOfSpectra());
}

TEST_F(PaneExports, TheItemsAreOffIrrespectiveOfTheMenuWhenThereIsNothingToExport) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  auto* group = insert<ProteinGroup>("ProteinGroup", "Sample B");
  DisplayPane* pane = showInCollectionWindow(*group);
  ASSERT_NE(pane, nullptr);
  QMenu* viewMenu = gui->mainMenu().viewMenu();
  // The View menu's item is fetched once and read again after each opening, so the same action has
  // to change its state as the pane's object comes and goes.
  QAction* viewItem = itemSending(*viewMenu, "exportAsXML:");
  ASSERT_NE(viewItem, nullptr) << "the View menu offers the export of the focused pane";

  window->window()->activateWindow();
  pane->setFocus();
  // Activation and focus arrive through the event loop. Until the pane really is the focus widget,
  // the state of the View menu's items would say nothing about it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pane; }, testing::guiWaitLimitMs));
  Q_EMIT viewMenu->aboutToShow();
  EXPECT_TRUE(viewItem->isEnabled());
  // The View menu keeps an export that the focused pane lacks and switches it off, whereas a
  // pane's own menu leaves out exports that its kind does not have, as the sequence pane below
  // shows.
  EXPECT_FALSE(itemSending(*viewMenu, "exportAsText:")->isEnabled()) << "a protein group has no text export";
  Q_EMIT viewMenu->aboutToHide();

  // The group gone, the pane has nothing to save: both its item and the View menu's are off.
  ASSERT_TRUE(context().deleteObject(group).has_value());
  // The pane stays open across the deletion and the save, so the menus opened next are validated
  // against a pane whose object is gone.
  ASSERT_TRUE(context().save().has_value());
  QMenu* menu = openedContextMenu(*pane);
  ASSERT_NE(menu, nullptr);
  // The item must still be listed, only disabled: losing the object is not the same as being a
  // kind without exports.
  ASSERT_NE(itemSending(*menu, "exportAsXML:"), nullptr);
  EXPECT_FALSE(itemSending(*menu, "exportAsXML:")->isEnabled());
  // The View menu is validated at its own opening, so it needs this signal even though the pane's
  // menu was opened just before.
  Q_EMIT viewMenu->aboutToShow();
  EXPECT_FALSE(viewItem->isEnabled());
  Q_EMIT viewMenu->aboutToHide();

  // A pane of a kind without exports does not list them.
  auto* sequence = insert<Sequence>("Sequence", "PEPTIDE");
  DisplayPane* sequencePane = showInCollectionWindow(*sequence);
  ASSERT_NE(sequencePane, nullptr);
  QMenu* sequenceMenu = openedContextMenu(*sequencePane);
  ASSERT_NE(sequenceMenu, nullptr);
  EXPECT_EQ(itemSending(*sequenceMenu, "exportAsXML:"), nullptr);
}

}  // namespace
}  // namespace tessivane
