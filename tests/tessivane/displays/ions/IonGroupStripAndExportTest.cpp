// The ion group pane on the touch strip and its exports: its add and remove buttons after the shared
// group items, the strip's delete that removes the pane rather than the selected ions, and the
// ruvXML and ruvTxt exports with their save panel and result alerts.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <filesystem>

#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/displays/ions/IonGroupWorld.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

namespace ids = TouchBarIdentifiers;

// Drives the ion group pane by sending it selectors directly, and checks what reaches the stored
// group, the pane arrangement and the window's sheet queue. Each test starts with the pane already
// shown. One test tells removing an ion from removing the pane, the other follows an export from
// the proposed file name to the alert. Sheets are read one at a time from the window's queue, so a
// test closes each one and lets events run before it looks for the next.
class IonGroupStripAndExportTest : public IonGroupWorld {
protected:
  void SetUp() override {
    IonGroupWorld::SetUp();
    showGroup();
  }
  void TearDown() override {
    // Closing one sheet may bring up the next in the queue, hence the loop. The limit of 10 keeps
    // a sheet that stays current from hanging the run. This has to come before the base tear-down,
    // because sheet() needs the window.
    for (int guard = 0; guard < 10 && sheet() != nullptr; ++guard) sheet()->done(QDialog::Rejected);
    QApplication::processEvents();
    IonGroupWorld::TearDown();
  }
  QDialog* sheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  // Hidden panes count too, so the number falls only when a pane leaves the arrangement, not when
  // it is merely hidden.
  std::size_t paneCount() const {
    std::size_t count = arrangement->hiddenViewControllers().size();
    for (const auto& row : arrangement->visibleViewControllers()) count += row.size();
    return count;
  }
};

TEST_F(IonGroupStripAndExportTest, TheRemoveButtonTakesTheSelectedIonsAndTheStripDeleteThePane) {
  IonGroup_Display& shown = display();
  const std::optional<TouchBarItem> paneGroup = shown.touchBarMakeItemForIdentifier(*shown.touchBar(), ids::displayPaneGroup);
  ASSERT_TRUE(paneGroup && paneGroup->bar);
  const std::vector<std::string>& items = paneGroup->bar->defaultItemIdentifiers;
  // Asserted, not expected, because the next two lines index up to 6. The first five entries are
  // the shared group items.
  ASSERT_EQ(items.size(), 7U);
  EXPECT_EQ(items[5], ids::addIon);
  EXPECT_EQ(items[6], ids::removeIons);
  const std::optional<TouchBarItem> remove = shown.touchBarMakeItemForIdentifier(*paneGroup->bar, ids::removeIons);
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->customizationLabel, "Remove Ions");
  EXPECT_EQ(remove->image, TouchBarImage::remove);

  QToolButton button;  // what the strip sends with
  const std::size_t ionsBefore = pane->ionTableController().count();
  ASSERT_GE(ionsBefore, 2U);
  pane->ionTableController().setSelectionIndexes({0});
  // The action is taken from the strip item itself, so this also checks that the button is wired
  // to the right selector.
  shown.performAction(remove->action, &button);
  EXPECT_EQ(pane->ionTableController().count(), ionsBefore - 1) << "the remove button removes the selected ion";

  const std::size_t panesBefore = paneCount();
  // An ion is selected again so that the delete has both an ion and a pane it could take. With
  // nothing selected, the unchanged ion count below would prove little.
  pane->ionTableController().setSelectionIndexes({0});
  shown.performAction(DisplayPane::cutViewSelector, &button);
  QApplication::processEvents();
  EXPECT_EQ(paneCount(), panesBefore - 1) << "the strip's delete removes the pane";
  EXPECT_EQ(group->ionSet().size(), ionsBefore - 1) << "and leaves the selected ion in the group";
}

TEST_F(IonGroupStripAndExportTest, ExportsProposeTheKindAndNameAndTellHowTheWriteWent) {
  auto* shownGroup = dynamic_cast<IonGroup*>(display().exportedObject());
  ASSERT_NE(shownGroup, nullptr);
  shownGroup->setIonGroupName(std::string("Liver: run/2"));
  display().performAction(DisplayPane::exportAsXMLSelector, nullptr);
  auto* panel = dynamic_cast<SavePanelWithAccessory*>(sheet());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->message(), "Save the Ion Group in xml format");
  EXPECT_EQ(panel->allowedFileTypes(), QStringList{"ruvXML"});
  // The colon and the slash of "Liver: run/2" each become a hyphen. A slash left in the name would
  // make the last path section begin with "2" and fail the check.
  EXPECT_TRUE(panel->selectedFiles().value(0).section(QLatin1Char('/'), -1).startsWith("Ion Group-Liver- run-2"))
      << panel->selectedFiles().value(0).toStdString();
  static_cast<QDialog*>(panel)->done(QDialog::Rejected);
  QApplication::processEvents();
  EXPECT_EQ(sheet(), nullptr) << "a cancelled panel writes nothing and tells nothing";

  QTemporaryDir folder;
  const std::filesystem::path written = std::filesystem::path(folder.path().toStdString()) / "group.ruvTxt";
  // Calls the step after the panel directly with a path, so no file dialog has to be driven.
  EXPECT_TRUE(DisplayPaneExports::finishSavePanel("IonGroup_Display", DisplayPane::exportAsRuvTxtSelector, group, written,
                                                 window.get()));
  // This overload of file_size throws when the file is missing, so the line checks that the file
  // exists as well as that it has content.
  EXPECT_GT(std::filesystem::file_size(written), 0U);
  auto* success = dynamic_cast<Alert*>(sheet());
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->alertStyle(), Alert::Style::informational);
  EXPECT_EQ(success->messageText(), "Ion Group successfully as ruvTxt-file exported.");
  // The success alert must go first, otherwise sheet() would still return it when the failure
  // alert is looked for.
  success->done(Alert::firstButtonReturn);
  QApplication::processEvents();

  // The folder "missing" is never created, which makes the write fail.
  const std::filesystem::path nowhere = std::filesystem::path(folder.path().toStdString()) / "missing" / "g.ruvXML";
  // The same plain ion group is accepted under the normalisation display's name, and the words of
  // the alert follow that name.
  EXPECT_FALSE(DisplayPaneExports::finishSavePanel("NormGroup_Display", DisplayPane::exportAsXMLSelector, group, nowhere,
                                                  window.get()));
  auto* failure = dynamic_cast<Alert*>(sheet());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->alertStyle(), Alert::Style::warning);
  EXPECT_EQ(failure->messageText(), "An error occurred when trying to save a Normalisation Ion Group as xml.");
  EXPECT_TRUE(failure->informativeText().startsWith("Reason: "));
  failure->done(Alert::firstButtonReturn);
  QApplication::processEvents();

  // An object of another entity, or none, is not written and nothing is said.
  EXPECT_FALSE(DisplayPaneExports::finishSavePanel("IonGroup_Display", DisplayPane::exportAsXMLSelector, run, written,
                                                  window.get()));
  // The path was written without trouble above, so only the object can be the reason for the
  // refusal.
  EXPECT_FALSE(DisplayPaneExports::finishSavePanel("IonGroup_Display", DisplayPane::exportAsXMLSelector, nullptr, written,
                                                  window.get()));
  EXPECT_FALSE(DisplayPaneExports::finishSavePanel("ChromatogramGroup_Display", DisplayPane::exportAsXMLSelector, group,
                                                  written, window.get()));
  EXPECT_EQ(sheet(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
