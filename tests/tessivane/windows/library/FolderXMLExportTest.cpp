// The lists' export of selected objects into a folder: files named after the objects made safe,
// the report on the window once the operation ended, and the report's other outcomes.
#include "tessivane/windows/library/FolderXMLExport.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>

#include "exchange/ExchangeRegistry.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Members are destroyed in reverse order, so the window goes first, then the folder, and the
// delegate with its store last.
class FolderXMLExportTest : public ::testing::Test {
protected:
  // The entity is registered before a test exports, because the file names are built from what
  // these two functions return: the kind of object and the object's name. The cast to a reference
  // throws if an object of another class arrives.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    delegate_.services().registry<ExchangeRegistry>().registerEntity(
        "ProteinGroup", {.exportable = XMLExportable{.objectName = [](ManagedObject& object) {
                                                       return dynamic_cast<ProteinGroup&>(object).objectName();
                                                     },
                                                     .kindOfObject = [](ManagedObject&) { return std::string("Protein Group"); }}});
    window_.show();
  }
  // Ending one sheet may bring up the next one waiting for the window, so they are closed one
  // after another. The guard stops after ten, so that a sheet which does not go away cannot hang
  // the test.
  void TearDown() override {
    for (int guard = 0; guard < 10 && sheet() != nullptr; ++guard) sheet()->done(Alert::firstButtonReturn);
    QApplication::processEvents();
  }
  // The cast gives null both when no sheet is shown and when the sheet is not an Alert, so the
  // callers test the pointer before they use it.
  Alert* sheet() { return dynamic_cast<Alert*>(SheetQueue::forWindow(&window_).currentSheet()); }
  // The report appears only after the export operation has ended. qWaitFor() keeps the event loop
  // running meanwhile and gives up after ten seconds, in which case null is returned.
  Alert* awaitReport() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return sheet() != nullptr; }, 10000));
    return sheet();
  }
  // The group is inserted but not saved here; the test saves once after it has made all groups and
  // before it hands their IDs to the export.
  ManagedObjectID group(std::string name) {
    auto* made = *delegate_.managedObjectContext().insertNewObject<ProteinGroup>("ProteinGroup");
    made->setName(std::move(name));
    return made->objectID();
  }

  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_;
  QWidget window_;
};

TEST_F(FolderXMLExportTest, EachObjectBecomesOneSafelyNamedFileInTheFolderAndTheCountIsTold) {
  // The first name holds a path step upwards, a colon and a backslash, characters that would lead
  // out of the folder or are not allowed in file names on some platforms.
  std::vector<ManagedObjectID> ids{group("../Liver: a\\b"), group("Kidney")};
  ASSERT_TRUE(delegate_.managedObjectContext().save().has_value());
  ASSERT_TRUE(FolderXMLExport::exportIntoFolder(&window_, delegate_.services(), ids, folder_.path()));
  Alert* report = awaitReport();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->messageText(), "2 xml-files successfully exported.");
  // A directory iterator gives its entries in no fixed order, so the names are sorted before they
  // are compared.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Slash, colon and backslash each become a hyphen, while dots and blanks stay. The dots at the
  // front are harmless in the file name, as no separator follows them and the kind of object
  // stands before them.
  EXPECT_EQ(names, (std::vector<std::string>{"Protein Group-..-Liver- a-b.ruvXML", "Protein Group-Kidney.ruvXML"}));
}

TEST_F(FolderXMLExportTest, TheReportTellsACancellationOrTheOneError) {
  struct Case {
    bool cancelled;
    std::vector<Error> errors;
    QString message;
    QString informative;
  };
  // The first case carries an error as well as the cancellation: the cancellation decides the
  // message and the error is not told. Without either, a count of 0 is still reported as a
  // success.
  const Case cases[] = {
      {true, {Error::io("disk full")}, "The xml export operation was cancelled.", ""},
      {false, {Error::io("disk full")}, "While exporting xml-files an error occurred.", "Error: disk full"},
      {false, {}, "0 xml-files successfully exported.", ""},
  };
  for (const Case& c : cases) {
    FolderXMLExport::report(&window_, c.cancelled, 0, c.errors);
    Alert* report = sheet();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->messageText(), c.message);
    EXPECT_EQ(report->informativeText(), c.informative);
    // The sheet is ended and its events are processed before the next round; otherwise sheet()
    // could still return the report of the case before.
    report->done(Alert::firstButtonReturn);
    QApplication::processEvents();
  }
  // With several errors only a part of the message is checked, so the rest of its wording may
  // change without breaking this test.
  const std::vector<Error> several{Error::io("a"), Error::io("b")};
  FolderXMLExport::report(&window_, false, 0, several);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_TRUE(sheet()->messageText().contains("exporting xml-files")) << sheet()->messageText().toStdString();
}

}  // namespace
}  // namespace tessivane
