// File > Import ruvXML Files... and Import ruvTxt Files...: an ion group exported as a ruvXML and as
// a ruvTxt document comes back through the menu's imports, each told in one alert with the
// object's name; after a ruvTxt import the main context is saved (a failure is error 161 of the
// alert) and the library is told in every case.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <fstream>

#include "exchange/EntityExchangeFamily.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtImportOperation.h"
#include "exchange/XMLExportOperation.h"
#include "exchange/XMLImportOperation.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/windows/app/ExchangeImportActions.h"
#include "tessivane/windows/import/ScriptedImportPanels.h"
#include "textimport/IonGroupImportOperation.h"

// A namespace of its own: the files of this test executable are compiled together.
namespace tessivane::exchange_import_actions_test {
namespace {

namespace fs = std::filesystem;

// Fixture for both import tests. It opens a fresh store, registers what the imports need with the
// delegate's services, answers open panels from a script and records each library notice. A test
// queues a panel answer, starts an import, then waits for the alert and reads the results from the
// main context.
class ExchangeImports : public ::testing::Test {
protected:
  // The observer writes into announced through the captured fixture. Since changes is the last
  // member declared, it is destroyed first, while announced still exists.
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    registerEntityExchangeFamily(delegate.services());
    registerRuvTxtEntityReaders(delegate.services());
    changes = NotificationCenter::defaultCenter().addObserver(
        std::string(dataLibraryChangedNotification), nullptr,
        [this](const Notification& notification) { announced.push_back(notification.userInfo); });
  }

  // Builds a new object for each call. In the tests it is a temporary that is gone by the time the
  // alert is awaited, so the import must finish without it. The scripted panels are shared, so
  // queued answers and recorded alerts carry over from one call to the next.
  ExchangeImportActions actions() {
    return ExchangeImportActions(ExchangeImportActions::Host{
        .panels = panels,
        .services = delegate.services(),
        .mainWindow = {},
        .saveMainContext = [this]() -> Expected<void> {
          // The flag is read when the import saves, not when the actions are built, so it must
          // keep its value until that import has ended.
          if (failSaves) return unexpected(Error::internal("the disk is full"));
          return delegate.managedObjectContext().save();
        },
        .makeProgressManager = {},
        .mainQueue = &MainQueue::shared(),
    });
  }

  // Runs an operation on a queue of its own and returns once it has finished. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void runToEnd(const std::shared_ptr<Operation>& operation) {
    OperationQueue queue;
    ASSERT_TRUE(queue.addOperation(operation).has_value());
    // qWaitFor serves Qt events between polls, so work posted to this thread while the operation
    // runs is not held up as it would be by a blocking wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return operation->isFinished(); }, testing::guiWaitLimitMs));
  }

  // The ion group of the test profile, saved; its object ID.
  ManagedObjectID storedIonGroup() {
    auto import = std::make_shared<IonGroupImportOperation>(delegate.services());
    import->setImportFiles(
        IonGroupImportOperation::analyzeFilesForImport({testing::testDataPath("text/ion-profile.txt")}));
    runToEnd(import);
    EXPECT_EQ(import->importedIonGroupIDs().size(), 1u);
    EXPECT_TRUE(delegate.managedObjectContext().save().has_value());
    return *import->importedIonGroupIDs().begin();
  }

  // The count is a total since the test began, because alerts are not cleared: the second import
  // waits for 2, the third for 3.
  bool waitForAlerts(std::size_t count) {
    return QTest::qWaitFor([&] { return panels->alerts.size() >= count; }, testing::guiWaitLimitMs);
  }

  // A failed fetch counts as 0, which fails the tests as well, since they expect 2 or 3 groups.
  std::size_t storedIonGroups() {
    Expected<ObjectList> found = delegate.managedObjectContext().executeFetchRequest({.entityName = "IonGroup"});
    return found ? found->size() : 0;
  }

  testing::TestProcessDelegate delegate;
  testing::TemporaryFolder folder{"tessivane-exchange-import"};
  std::shared_ptr<testing::ScriptedImportPanels> panels = std::make_shared<testing::ScriptedImportPanels>();
  bool failSaves = false;
  // The user info of each library notice, in order of arrival.
  std::vector<Value> announced;
  Subscription changes;
};

// Exports one group, then imports the resulting document twice in a single run.
TEST_F(ExchangeImports, ARuvXMLDocumentComesBackWithItsName) {
  const ManagedObjectID group = storedIonGroup();
  auto exported = std::make_shared<XMLExportOperation>(delegate.services(), std::vector<ManagedObjectID>{group},
                                                       folder.path(), nullptr);
  runToEnd(exported);
  ASSERT_EQ(exported->numberOfExportedFiles(), 1);
  std::vector<fs::path> documents;
  // The export chooses the file name itself, so the test lists the folder, which holds nothing but
  // the export.
  for (const auto& entry : fs::directory_iterator(folder.path())) documents.push_back(entry.path());
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].extension(), ".ruvXML");

  // No answer has been queued at this point, which the scripted panels treat as a cancel.
  actions().importXML();  // the panel is cancelled: nothing happens
  EXPECT_TRUE(panels->alerts.empty());
  EXPECT_EQ(panels->openPanels.back(), ExchangeImportActions::ruvXMLOpenPanelRequest());
  EXPECT_EQ(panels->openPanels.back().message, "Select Tessivane xml files for import.");

  // The same path is given twice to show that duplicates are not merged: the alert counts 2 files
  // and lists the name twice. With the group stored at the start, 1 + 2 makes the 3 groups
  // expected below.
  panels->answerNextOpenPanel({documents[0], documents[0]});
  std::shared_ptr<XMLImportOperation> operation = actions().importXML();
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText, "2 xml-files successfully imported.\rImported Objects:\r\t\"ion-profile\"\r\t\"ion-profile\"");
  EXPECT_EQ(panels->alerts[0].alert.informativeText, "");
  EXPECT_EQ(storedIonGroups(), 3u);
}

// Three imports run one after the other on the same fixture: a good one, one whose save fails and
// one whose file does not exist. The alert and notice counts therefore rise together from 1 to 3.
TEST_F(ExchangeImports, ARuvTxtDocumentComesBackNamedWithItsEntityAndIsSavedAndAnnounced) {
  const ManagedObjectID group = storedIonGroup();
  const fs::path document = folder.path() / "Ions.ruvTxt";
  ManagedObjectContext& main = delegate.managedObjectContext();
  ASSERT_TRUE(writeRuvTxtDocument(*main.objectWithID(group), document).has_value());
  // Drops whatever the import and save of the setup announced, so that the notices below count
  // from zero.
  announced.clear();

  panels->answerNextOpenPanel({document});
  ASSERT_NE(actions().importRuvTxt(), nullptr);
  EXPECT_EQ(panels->openPanels.back().message, "Select Tessivane ruvTxt files for import.");
  EXPECT_EQ(panels->openPanels.back().allowedFileTypes, std::vector<std::string>{"ruvTxt"});
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(panels->alerts[0].alert.messageText,
            "One ruvTxt file successfully imported.\rImported Object:\r\tIonGroup: \"ion-profile\"");
  // The test itself does not save after the import, so a context without changes shows that the
  // action called saveMainContext.
  EXPECT_FALSE(main.hasChanges()) << "saved";
  EXPECT_EQ(storedIonGroups(), 2u);
  // The notice is awaited separately, so the test does not depend on whether it comes before or
  // after the alert.
  ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 1; }, testing::guiWaitLimitMs));
  EXPECT_EQ(announced[0].find(insertedObjectIDsKey)->arrayValue()->size(), 1u);

  // A failed save is error 161 of the alert; the library is told all the same.
  failSaves = true;
  // The document that was just read successfully is used again, so the save is the only step that
  // can fail.
  panels->answerNextOpenPanel({document});
  ASSERT_NE(actions().importRuvTxt(), nullptr);
  ASSERT_TRUE(waitForAlerts(2));
  EXPECT_EQ(panels->alerts[1].alert.messageText, "While importing ruvTxt-files an error occurred.");
  EXPECT_EQ(panels->alerts[1].alert.informativeText,
            "Error: Error after import of an ruvTxt file. The store could not be saved.\rReason: the disk is full");
  ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 2; }, testing::guiWaitLimitMs));

  // A file that is no ruvTxt document: one error, and an empty notice.
  panels->answerNextOpenPanel({folder.path() / "missing.ruvTxt"});
  // Saving works again before the import starts, so the alert can hold the reading error alone.
  failSaves = false;
  ASSERT_NE(actions().importRuvTxt(), nullptr);
  ASSERT_TRUE(waitForAlerts(3));
  EXPECT_EQ(panels->alerts[2].alert.messageText, "While importing ruvTxt-files an error occurred.");
  // The message names the file without its extension: missing.ruvTxt is told as "missing".
  EXPECT_EQ(panels->alerts[2].alert.informativeText, "Error: The file \"missing\" could not be read.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 3; }, testing::guiWaitLimitMs));
  // The key is present even when nothing was inserted; its array is then empty.
  EXPECT_TRUE(announced[2].find(insertedObjectIDsKey)->arrayValue()->empty());
}

}  // namespace
}  // namespace tessivane::exchange_import_actions_test
