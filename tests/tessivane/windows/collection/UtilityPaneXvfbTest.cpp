// The utility pane beside the pane grid of a stored collection on a real X server, in the light and
// the dark appearance: the assistant shows the grid's help (headings, actions in the system blue,
// the two button icons lowered into their lines) and the properties of the active pane's group,
// its name being edited and its chromatograms in a pop-up. Probes find blue action pixels and the
// icon's lowest row a sixth of its height below the base line; activating another pane shows
// that pane's group. Screenshots go to the build tree.
#include <gtest/gtest.h>

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>
#include <cmath>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/panes/PaneGridTestWindow.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane::testing {
namespace {

// A pane of a chromatogram group that tells one line of help.
class GroupPane : public DisplayPane {
public:
  std::vector<AssistantEntry> generateAssistantInfoText() override {
    std::vector<AssistantEntry> entries{{"Group Pane", "Click", "Activates the pane"}};
    setAssistantInfo(entries);
    return entries;
  }
};

class GroupPane_DisplayManager : public MemberPane_DisplayManager {
public:
  GroupPane_DisplayManager() : MemberPane_DisplayManager("ChromatogramGroup_DisplayManager", "ChromatogramGroupView") {}

protected:
  DisplayPane* makeView() override {
    auto* pane = new GroupPane();
    pane->generateAssistantInfoText();
    return pane;
  }
};

void registerGroupPaneKind(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = "ChromatogramGroup_DisplayManager",
      .version = 1,
      .makeEmpty =
          [](const PaneEnvironment& environment) { return makeManager<GroupPane_DisplayManager>(environment); },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary&) -> PaneKind::Manager {
        auto manager = makeManager<GroupPane_DisplayManager>(environment);
        manager->setRepresentedObject(object);
        return manager;
      }});
}

bool isNearColour(const QColor& found, const QColor& wanted, int tolerance) {
  return std::abs(found.red() - wanted.red()) <= tolerance && std::abs(found.green() - wanted.green()) <= tolerance &&
         std::abs(found.blue() - wanted.blue()) <= tolerance;
}

class UtilityPaneOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    registerPaneKinds(PaneKindRegistry::shared());
    registerGroupPaneKind(PaneKindRegistry::shared());
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    paneEnvironment = testPaneEnvironment(&context());
    paneEnvironment.windowServices = &services_;
    panesToken_ = ArrangedCollectionPanes::install(paneEnvironment);
  }
  void TearDown() override {
    window_.reset();
    QApplication::processEvents();
    panesToken_.cancel();
    container_.reset();
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  }
  ManagedObjectContext& context() { return container_->viewContext(); }

  ChromatogramGroup* groupWithRuns(const std::string& name) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(name);
    for (const char* run : {"Run 2", "Run 1"}) {
      auto* chromatogram = *context().insertNewObject<Chromatogram>(Chromatogram::entityName);
      chromatogram->setChromatogramName(name + " / " + run);
      group->addChromatogramsObject(chromatogram);
    }
    return group;
  }

  QTextBrowser& assistantView() { return *window_->utilityViewController()->assistantViewController().view(); }

  QImage pictureAfterPaint(const char* screenshot) {
    QTest::qWait(50);  // one paint before the picture
    saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), screenshot);
    return window_->grab().toImage();
  }

  // A pixel of the assistant's text in picture at a point of its document.
  QPoint windowPointOfDocument(QPointF documentPoint) {
    QTextBrowser& view = assistantView();
    const QPoint viewport =
        documentPoint.toPoint() - QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    return view.viewport()->mapTo(window_.get(), viewport);
  }

  // Whether the action that begins the given paragraph shows pixels in the system blue.
  bool actionIsBlue(const QImage& picture, int paragraph, bool dark) {
    const QTextDocument& text = *assistantView().document();
    const QRectF line = text.documentLayout()->blockBoundingRect(text.findBlockByNumber(paragraph));
    const QColor blue = NamedColors::color(NamedColor::systemBlue, dark);
    for (int y = static_cast<int>(line.top()); y < static_cast<int>(line.bottom()); ++y)
      for (int x = static_cast<int>(line.left()); x < static_cast<int>(line.left()) + 120; ++x)
        if (isNearColour(picture.pixelColor(windowPointOfDocument(QPointF(x, y))), blue, 12)) return true;
    return false;
  }

  // Of the icon in the given paragraph: its scaled height, the base line of its line and the lowest
  // row of the window that differs from the assistant's background below the icon's columns.
  struct IconPlace {
    double height;
    int baseLine;
    int lowestRow;
  };
  IconPlace iconPlace(const QImage& picture, int paragraph) {
    const QTextDocument& text = *assistantView().document();
    const QTextBlock block = text.findBlockByNumber(paragraph);
    const QPointF origin = block.layout()->position();
    const int objectAt = static_cast<int>(block.text().indexOf(QChar::ObjectReplacementCharacter));
    const QTextLine line = block.layout()->lineForTextPosition(objectAt);
    QTextBlock::iterator part = block.begin();
    ++part;
    const double width = part.fragment().charFormat().doubleProperty(QTextFormat::ImageWidth);
    const double height = part.fragment().charFormat().doubleProperty(QTextFormat::ImageHeight);
    const double left = origin.x() + line.cursorToX(objectAt);
    const double baseLine = origin.y() + line.y() + line.ascent();
    // The text's background, read in the document's left margin beside the line.
    const QColor background = picture.pixelColor(windowPointOfDocument(QPointF(1, baseLine - 2)));
    int lowest = -1;
    for (int y = static_cast<int>(baseLine) - static_cast<int>(height); y < static_cast<int>(baseLine) + 6; ++y)
      for (int x = static_cast<int>(left) + 1; x < static_cast<int>(left + width) - 1; ++x)
        if (!isNearColour(picture.pixelColor(windowPointOfDocument(QPointF(x, y))), background, 6)) lowest = y;
    return IconPlace{height, static_cast<int>(std::lround(baseLine)), lowest};
  }

  std::unique_ptr<PaneGridTestWindow> window_;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
  PaneGridTestWindowServices services_;
};

TEST_F(UtilityPaneOnScreen, TheGridsHelpAndTheActiveGroupsPropertiesLightAndDark) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Groups of runs");
  ASSERT_TRUE(context().save().has_value());
  window_ = std::make_unique<PaneGridTestWindow>(ArrangedCollectionPanes::of(context())->arrangementOf(*collection),
                                              PaneGridTestWindow::Kind::collectionWithUtilityPane);
  window_->setGeometry(60, 60, 980, 560);
  DataCollectionGraphicsViewController& grid = *window_->grid();
  for (const char* name : {"Control", "Treated", "Pooled"})
    ASSERT_NE(grid.addViewControllerForDataObject(RepresentedObject{.storedObject = groupWithRuns(name)}, {}), nullptr);
  DataPropertiesViewController& properties = window_->utilityViewController()->propertiesViewController();
  ASSERT_EQ(properties.representedObject(),
            grid.activeView()->displayManager()->representedObject().storedObject.get());
  // Back to the grid view: the box hands the grid's help to the assistant again.
  window_->dataViewBox()->updateAssistantInfo();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), guiWaitLimitMs));

  QTableView& table = *properties.view();
  table.edit(properties.model().index(0, 1));
  ASSERT_NE(table.findChild<QLineEdit*>(), nullptr) << "the name is being edited";
  EXPECT_EQ(properties.model().index(1, 1).data(CellKindRole).toInt(), static_cast<int>(CellKind::popUp));

  for (bool dark : {false, true}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = !dark});
    EXPECT_EQ(assistantView().verticalScrollBar()->value(), 0) << "the help is shown from its top";
    // Down to the window's buttons, so that the picture shows both icons.
    assistantView().verticalScrollBar()->setValue(assistantView().verticalScrollBar()->maximum());
    const QImage picture = pictureAfterPaint(dark ? "utility-pane-dark" : "utility-pane-light");
    EXPECT_EQ(assistantView().document()->findBlockByNumber(0).text(), QStringLiteral("Table Header"));
    EXPECT_TRUE(actionIsBlue(picture, 12, dark)) << (dark ? "dark" : "light");
    for (int paragraph : {12, 14}) {
      const IconPlace icon = iconPlace(picture, paragraph);
      EXPECT_EQ(icon.lowestRow + 1, icon.baseLine + std::lround(icon.height / 6))
          << paragraph << (dark ? " dark" : " light");
    }
  }

  const QString shownName = properties.model().index(0, 1).data().toString();
  DisplayPane* other = grid.viewAtLocation(Point{2, 0});
  ASSERT_NE(other, grid.activeView());
  grid.setActiveView(other);
  EXPECT_NE(properties.model().index(0, 1).data().toString(), shownName);
  EXPECT_EQ(properties.representedObject(), other->displayManager()->representedObject().storedObject.get());
  EXPECT_EQ(assistantView().document()->findBlockByNumber(0).text(), QStringLiteral("Group Pane"));
}

}  // namespace
}  // namespace tessivane::testing
