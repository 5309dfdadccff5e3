// Tests of the map pane's labels: fixed labels of the selection areas' most intense points,
// movable text labels, the context menu's label items, labels that follow zooms (never corrected),
// the labels in the pane's archive and in the older form, and pictures before and after a zoom.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QMenu>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// Stores each task and drops its delay. No test here runs the stored tasks, so work the pane puts
// off can't change labels or geometry between two checks.
class MapLabelScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  std::vector<Task> tasks;
};

class MapLabelsTest : public MapViewWorld {
protected:
  // The scheduler goes into paneEnvironment before a test makes its pane, because shownRun() hands
  // that environment to the new manager.
  void SetUp() override {
    MapViewWorld::SetUp();
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
    LabelSetTransformer::registerShared();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // Set only when the variable is empty, so a folder given from outside wins over the one built
    // in.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }

  // Gives the pane a fixed size of 800 by 500, shows it and waits for its extractions, so that
  // callers start from a settled map with a valid data-to-view transformation. The reference is
  // good as long as the manager lives.
  Map_Display& shownPane(Map_DisplayManager& manager) {
    manager.setScreenPixelsSource([] { return screen; });
    auto* pane = dynamic_cast<Map_Display*>(manager.view());
    EXPECT_NE(pane, nullptr);
    pane->resize(800, 500);
    pane->show();
    EXPECT_TRUE(extractionsDone(manager));
    return *pane;
  }

  // The scripted fills are in place before the manager exists, so its first extraction already
  // uses them. The manager is kept in manager_, which holds the returned pane alive; a second call
  // in one test would replace it.
  Map_Display& shownRun() {
    Chromatogram* run = threePeakRun();
    EXPECT_NE(run, nullptr);
    useScriptedFills();
    manager_ = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    return shownPane(*manager_);
  }

  // A map label lies centred above its anchor's point in the map, wherever that is.
  static void expectCentredAbove(const Map_Display& pane, const MapLabel& label) {
    // The point goes from data to view coordinates, then as an empty rectangle into the info
    // layer's widget coordinates, and last by the layer's offset into the pane's, in which the
    // label's geometry is given.
    const QPointF view = pane.viewOfMap()->dataToViewTransformation().map(QPointF(label.location().x, label.location().y));
    const DrawContainer* info = pane.viewOfMapInfo();
    const QPointF anchor = info->widgetRectFromView(Rect{view.x(), view.y(), 0.0, 0.0}).topLeft() + QPointF(info->mapTo(&pane, QPoint(0, 0)));
    const QRect rect = label.geometry();
    EXPECT_NEAR(rect.x() + rect.width() / 2.0, anchor.x(), 1.0) << label.plainText().toStdString();
    // The label's lower edge stands half its own height above the anchor: a label 20 high over an
    // anchor at y 200 ends at 190 and starts at 170. The edge is taken as y plus height because
    // QRect::bottom() is one less.
    EXPECT_NEAR(rect.y() + rect.height(), anchor.y() - 0.5 * rect.height(), 1.0) << label.plainText().toStdString();
  }

  // Builds the menu anew on each call, so the item's enabled state is that of the moment. Tests
  // fetch an item again after changing selections or labels instead of keeping an earlier pointer.
  // Gives null when no item has the title.
  static QAction* menuItem(Map_Display& pane, const char* title) {
    pane.generateContextMenu();
    for (QAction* action : pane.contextMenu()->actions())
      if (action->text() == QString::fromUtf8(title)) return action;
    return nullptr;
  }

  // Declared before manager_, so the fixture lets go of the manager first, while the scheduler its
  // pane was given still exists.
  MapLabelScheduler scheduler_;
  std::shared_ptr<Map_DisplayManager> manager_;
};

TEST_F(MapLabelsTest, SelectionAreasGiveFixedLabelsAndTextLabelsAreMovable) {
  Map_Display& pane = shownRun();
  ASSERT_NE(menuItem(pane, "Label Peaks"), nullptr);
  EXPECT_FALSE(menuItem(pane, "Label Peaks")->isEnabled());
  EXPECT_FALSE(menuItem(pane, "Remove Labels")->isEnabled());
  pane.selections().addSelectionFromXToXFromYToY(404.0, 406.0, 8.0, 12.0);
  pane.selections().addSelectionFromXToXFromYToY(404.5, 405.5, 9.0, 11.0);  // the same peak again
  pane.selections().addSelectionFromXToXFromYToY(409.5, 409.9, 18.0, 19.0);  // no ion there
  QAction* labelPeaks = menuItem(pane, "Label Peaks");
  EXPECT_TRUE(labelPeaks->isEnabled());
  // Cleared so that the later hasChanges() check can only be met by what the menu item does, not
  // by the set-up.
  manager_->setHasChanges(false);
  labelPeaks->trigger();

  std::vector<MapLabel*> labels = pane.labels().all();
  // The first two areas hold the same peak and each gives a label; duplicates are not merged. The
  // bound is a minimum, so the test leaves open whether the area without an ion adds one.
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[0]->location(), labels[1]->location());
  EXPECT_NEAR(labels[0]->location().x, 405.0, 0.02);
  EXPECT_NEAR(labels[0]->location().y, 10.0, 0.2);
  for (const MapLabel* label : labels) {
    // Labels made from peaks are fixed, and their text has two parts in brackets with one
    // separator, in the manner of "(405.0; 10)".
    EXPECT_FALSE(label->isMobile());
    EXPECT_TRUE(label->plainText().startsWith("(")) << label->plainText().toStdString();
    EXPECT_EQ(label->plainText().count("; "), 1) << label->plainText().toStdString();
  }
  // Labelling uses up the selection: its areas are gone from the layer and the layer itself is
  // hidden.
  EXPECT_TRUE(pane.viewOfMapSelection()->drawElements().empty());
  EXPECT_TRUE(pane.viewOfMapSelection()->isHidden());
  EXPECT_TRUE(manager_->hasChanges());

  const Rect shown = manager_->displayedDataBounds();
  pane.labels().addTextLabel("", 403.0);
  pane.labels().addTextLabel("spot", 403.0);
  labels = pane.labels().all();
  // Looked up by its text, so the check doesn't depend on where a new label stands in the list.
  const auto text = std::ranges::find_if(labels, [](const MapLabel* label) { return label->plainText() == "spot"; });
  ASSERT_NE(text, labels.end());
  EXPECT_TRUE((*text)->isMobile());
  // A text label is given just an m/z; its time is set three quarters up the displayed range. A
  // range starting at 4 with a height of 20 would put it at 4 + 15 = 19.
  EXPECT_EQ((*text)->location(), (Point{403.0, shown.y + 0.75 * shown.height}));

  QAction* remove = menuItem(pane, "Remove Labels");
  EXPECT_TRUE(remove->isEnabled());
  // One command takes away both sorts, the fixed peak labels and the movable text.
  remove->trigger();
  EXPECT_TRUE(pane.labels().all().empty());
}

TEST_F(MapLabelsTest, LabelsFollowTheMapAndComeBackFromItsArchive) {
  Map_Display& pane = shownRun();
  // Records are inserted directly, one fixed and one movable, so placement and archiving are
  // tested without selecting peaks.
  pane.labels().insertLabels({LabelRecord{Point{405.0, 10.0}, MapLabel::labelText("(405.0; 10)"), false},
                     LabelRecord{Point{402.0, 5.0}, MapLabel::labelText("note"), true}});
  for (const MapLabel* label : pane.labels().all()) expectCentredAbove(pane, *label);
  // The labels keep their data points while the map's range changes, so their places in the pane
  // must be worked out again. A label isn't pulled back to the map's edge when its point leaves
  // the range.
  manager_->drawMapFromXToXFromYToY(403.0, 409.0, 6.0, 16.0);
  ASSERT_TRUE(extractionsDone(*manager_));
  for (const MapLabel* label : pane.labels().all()) expectCentredAbove(pane, *label);  // the one at 402 lies left of the map

  const LabelRecords before = manager_->labelRecords();
  auto decoded = std::dynamic_pointer_cast<Map_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager_)));
  ASSERT_NE(decoded, nullptr);
  // Compares whole records, so point, text and the movable flag must all survive the round trip.
  EXPECT_EQ(decoded->labelRecords(), before);

  // Without "mapLabels", the older form is read through its transformer: fixed labels.
  KeyedArchiver archiver;
  // A new manager without labels supplies the rest of the state, and the older entry is then
  // written by hand into the same archive.
  makeManager<Map_DisplayManager>(paneEnvironment)->encodeState(archiver);
  archiver.encodeData(Map_DisplayManager::mapLabelDataKey, LabelSetTransformer::archivedLabels(before));
  const Data older = archiver.encodedData();
  Expected<KeyedUnarchiver> reader = KeyedUnarchiver::create(older);
  ASSERT_TRUE(reader);
  auto fromOlder = makeManager<Map_DisplayManager>(paneEnvironment);
  ASSERT_TRUE(fromOlder->decodeState(*reader));
  ASSERT_EQ(fromOlder->labelRecords().size(), 2u);
  // The second record went in as movable and comes back fixed: the older form doesn't bring that
  // flag back.
  for (const LabelRecord& label : fromOlder->labelRecords()) EXPECT_FALSE(label.mobile);
}

TEST_F(MapLabelsTest, PictureOfAFixedAndAMovableLabelBeforeAndAfterAZoom) {
  Map_Display& pane = shownRun();
  pane.selections().addSelectionFromXToXFromYToY(404.0, 406.0, 8.0, 12.0);
  pane.labels().labelSelectedPeaks();
  pane.labels().addTextLabel("movable", 407.0);
  // One label from the selected area and one text label; the picture needs exactly this pair.
  ASSERT_EQ(pane.labels().all().size(), 2u);
  // Renders the pane into an image, saves it, then checks each visible label twice: by its
  // geometry and by dark pixels, which show that its text was really painted.
  const auto picture = [&](std::string_view name) {
    QImage image(pane.size(), QImage::Format_ARGB32);
    pane.render(&image);
    saveScreenshot(image, name);
    for (const MapLabel* label : pane.labels().all()) {
      if (!label->isVisibleTo(&pane)) continue;
      expectCentredAbove(pane, *label);
      int dark = 0;
      // Cut to the image, so a label that reaches over the pane's edge doesn't make the loops read
      // pixels outside it.
      const QRect rect = label->geometry().intersected(image.rect());
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
          if (image.pixelColor(x, y).lightness() < 110) ++dark;
      EXPECT_GT(dark, 5) << name << " " << label->plainText().toStdString();
    }
  };
  picture("map-labels-before-zoom");
  // Both labels, at m/z 405 and 407, stay within the new m/z range of 403 to 408.
  manager_->drawMapFromXToXFromYToY(403.0, 408.0, 7.0, 15.0);
  ASSERT_TRUE(extractionsDone(*manager_));
  picture("map-labels-after-zoom");
}

}  // namespace
}  // namespace tessivane::testing
