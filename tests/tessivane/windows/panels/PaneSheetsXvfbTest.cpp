// The sheets that peptide and marker panes run, on a real X server over a stored search result and
// marker group: stand-in panes open them through the window services as the peptide and marker
// panes do. The replacement sheet rewrites the search result's peptides (read back from the store),
// the mass change sheet shifts the markers and their fragments, the sequence-to-marker sheet shows
// the conversion's settings on the main window. Screenshots aa-replacement-sheet.png,
// marker-mass-change-sheet.png and sequence-to-marker-sheet.png.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "support/gui/GuiTestSupport.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/panels/AAReplacementController.h"
#include "tessivane/windows/panels/MolecularMarkerMassChangeController.h"
#include "tessivane/windows/panels/PaneSheetStoreTest.h"
#include "tessivane/windows/panels/PaneSheets.h"
#include "tessivane/windows/panels/SequenceToMarkerWindowController.h"

namespace tessivane::testing {
namespace {

using ::testing::ElementsAre;

// Window services that only hand out the pane sheets.
class SheetsOnlyServices final : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
};

// A pane's window as the peptide and marker panes would run the sheets from it.
class StandInPaneWindow final : public QWidget {
public:
  StandInPaneWindow(const QString& title, const WindowServices& services) : services_(services) {
    setWindowTitle(title);
    (new QVBoxLayout(this))->addWidget(new QLabel(title, this));
    resize(640, 420);
  }
  PaneSheetOpener& sheets() const { return *services_.paneSheets(); }
  int reloads = 0;

private:
  const WindowServices& services_;
};

class PaneSheetsOnScreen : public PaneSheetStoreTest {
protected:
  void SetUp() override {
    PaneSheetStoreTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    services.setPaneSheets(&sheets);
  }

  static QDialog* shownSheet(QWidget& window) {
    QDialog* sheet = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = SheetQueue::forWindow(&window).currentSheet()) != nullptr; },
                                guiWaitLimitMs));
    if (sheet != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet, guiWaitLimitMs));
    }
    QTest::qWait(50);  // one paint before the picture
    return sheet;
  }

  SheetsOnlyServices services;
  PaneSheets sheets{[] { return true; }, [] { return nullptr; }};
};

TEST_F(PaneSheetsOnScreen, ReplacementMassChangeAndConversionSheetsFromStandInPanes) {
  DatabaseSearchResult* search = searchResultWith({"PEPMIDE", "MAK"});
  search->setDatabaseSearchResultName("Liver search");
  MolecularMarkerGroup* group = markerGroup();
  marker(*group, 1000.0, {200.0, 300.0});
  save();
  const ManagedObjectID searchID = search->objectID();

  // The peptide pane: M becomes Mox, Ace goes before every sequence.
  StandInPaneWindow peptidePane("Database search peptides", services);
  peptidePane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&peptidePane, guiWaitLimitMs));
  peptidePane.sheets().beginAminoAcidReplacementSheet(&peptidePane, search, [&peptidePane] { ++peptidePane.reloads; });
  QDialog* replacement = shownSheet(peptidePane);
  ASSERT_NE(replacement, nullptr);
  EXPECT_EQ(replacement->objectName(), "InsertModificationsDialog");
  for (const char* name : {"targetedResidueController", "replacementResidueController", "nTerminalResiduesController",
                           "cTerminalResiduesController"})
    ASSERT_NE(replacement->findChild<QComboBox*>(name), nullptr) << name;
  replacement->findChild<QComboBox*>("targetedResidueController")->setCurrentText("M");
  replacement->findChild<QComboBox*>("replacementResidueController")->setCurrentText("Mox");
  replacement->findChild<QComboBox*>("nTerminalResiduesController")->setCurrentText("Ace");
  saveScreenshot(replacement->grab().toImage(), "aa-replacement-sheet");
  replacement->findChild<QPushButton*>("executeReplacement")->click();
  QApplication::processEvents();
  EXPECT_EQ(peptidePane.reloads, 1);
  save();
  context().reset();  // the objects above are gone: what follows is read from the store
  Expected<ObjectList> stored = context().executeFetchRequest({.entityName = "PeptideID"});
  ASSERT_TRUE(stored.has_value()) << stored.error().description();
  std::vector<PeptideID*> peptides;
  for (ManagedObject* object : *stored) peptides.push_back(dynamic_cast<PeptideID*>(object));
  EXPECT_THAT(sequencesOf(peptides), ElementsAre("(Ace)(Mox)AK", "(Ace)PEP(Mox)IDE"));

  // The marker pane: 10 ppm on the markers, -2 mDa on the fragments.
  Expected<ObjectList> groups = context().executeFetchRequest(MolecularMarkerGroup::fetchRequest());
  ASSERT_TRUE(groups.has_value() && groups->size() == 1u);
  auto* markers = dynamic_cast<MolecularMarkerGroup*>(groups->front());
  StandInPaneWindow markerPane("Molecular markers", services);
  markerPane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&markerPane, guiWaitLimitMs));
  markerPane.sheets().beginMarkerMassChangeSheet(&markerPane, markers, [&markerPane] { ++markerPane.reloads; });
  QDialog* massChange = shownSheet(markerPane);
  ASSERT_NE(massChange, nullptr);
  EXPECT_EQ(massChange->objectName(), "MarkerMassChangeDialog");
  for (int tag = 1; tag <= 4; ++tag) {
    auto* field = qobject_cast<QLineEdit*>(findByTag(massChange, tag));
    ASSERT_NE(field, nullptr) << tag;
    EXPECT_FALSE(field->toolTip().isEmpty()) << tag;
  }
  qobject_cast<QLineEdit*>(findByTag(massChange, 1))->setText("10");
  qobject_cast<QLineEdit*>(findByTag(massChange, 4))->setText("-2");
  saveScreenshot(massChange->grab().toImage(), "marker-mass-change-sheet");
  massChange->findChild<QPushButton*>("executeReplacement")->click();
  QApplication::processEvents();
  EXPECT_EQ(markerPane.reloads, 1);
  ASSERT_EQ(markers->molecularMarkers().size(), 1u);
  const MolecularMarker& shifted = *markers->molecularMarkers().front();
  EXPECT_NEAR(*shifted.mzValue(), 1000.01, 1e-9);
  EXPECT_THAT(fragmentMZs(shifted), ElementsAre(::testing::DoubleNear(199.998, 1e-9), ::testing::DoubleNear(299.998, 1e-9)));
  save();

  // The conversion of the search's sequences, confirmed on the peptide pane's window.
  Expected<ManagedObject*> storedSearch = context().existingObjectWithID(searchID);
  ASSERT_TRUE(storedSearch.has_value());
  auto* reread = dynamic_cast<DatabaseSearchResult*>(*storedSearch);
  ASSERT_NE(reread, nullptr);
  int answer = 0;
  peptidePane.sheets().beginSequenceToMarkerSheet(&peptidePane, SequenceToMarkerSettings::of(*reread),
                                                  [&answer](int code) { answer = code; });
  QDialog* confirmation = shownSheet(peptidePane);
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->objectName(), "SequenceToMarkerConversion");
  for (int tag = 1; tag <= 4; ++tag) ASSERT_NE(qobject_cast<QLineEdit*>(findByTag(confirmation, tag)), nullptr) << tag;
  EXPECT_EQ(qobject_cast<QLineEdit*>(findByTag(confirmation, 1))->text(), "Liver search");
  saveScreenshot(confirmation->grab().toImage(), "sequence-to-marker-sheet");
  confirmation->findChild<QPushButton*>("okWindow")->click();
  QApplication::processEvents();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(sheets.sequenceToMarkerWindowController(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
