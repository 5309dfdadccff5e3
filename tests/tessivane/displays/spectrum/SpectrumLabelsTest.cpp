// Tests of the spectrum pane's labels: peaks of the selections (with magnifiers and the manual
// intensity), free text, removal, menu enabling and script commands; labels that follow zooms; the
// labels in the pane's archive, in the older form too; and pictures before and after a zoom.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ResultIntent.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScripts.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// Drives the labels of a real spectrum pane over a stored spectrum with two known peaks, then
// checks where the labels sit, what they say and how they survive zooming and archiving. The
// fixture hands the panes a scheduler that holds their delayed work in a queue, and shownPane
// sizes and shows the pane and then drains that queue, so a test starts from a settled layout.
// Selections are the input to peak labelling; anchors are compared in data coordinates, label
// rectangles in pane coordinates through the curve's own transformation. The change flag of the
// manager is cleared before a step whose effect on it is checked.
class LabelPaneScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  // Runs in passes: a task may schedule further tasks, which land in the emptied queue and run in
  // the next pass. Looping over the member itself would break as soon as a task appended to it. It
  // returns once a pass schedules nothing, so a task that keeps rescheduling itself would never
  // let it end.
  void runAll() {
    while (!tasks.empty()) {
      std::vector<Task> waiting = std::move(tasks);
      // A moved-from vector has no guaranteed content; clearing makes it surely empty before tasks
      // append to it.
      tasks.clear();
      for (Task& task : waiting) task();
    }
  }
  std::vector<Task> tasks;
};

// Narrowed to float before formatting, so an expected text carries the single-precision value. For
// 500 and 700 this changes nothing, but an m/z such as 612.3 has no exact float.
std::string formattedX(double x) { return ProcessDelegateProtocol::standardXValueFormatter().stringFromNumber(static_cast<float>(x)); }
std::string formattedY(double y) { return ProcessDelegateProtocol::standardYValueFormatter().stringFromNumber(static_cast<float>(y)); }

class SpectrumLabelsTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // Must follow the base SetUp, which assigns paneEnvironment as a whole and would wipe this
    // pointer. Panes have to be made after it to get the scheduler.
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
    LabelSetTransformer::registerShared();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // Fills the variable when it is unset or empty, so a folder given from outside wins over the
    // built-in one.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  void TearDown() override {
    // The defaults are shared by the whole process. Removing the key here, not at the end of the
    // test that sets it, also covers a test that stops early at a failed assertion.
    mustSucceed(UserDefaults::standard().removeObjectForKey("ManualYLabeling"));
    SpectrumDisplayWorld::TearDown();
  }

  // Peaks of height 1000 at m/z 500 and 700 over 400 to 1000.
  SpectrumSingle& twoPeaks() { return storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.05, {500.0, 700.0}, 0.6)); }

  // Leaves manager_ alone, so a decoded pane can be shown while the first one stays alive. Tasks
  // queued while sizing and showing are run before the pane is returned.
  Spectrum_Display& shownPane(Spectrum_DisplayManager& manager) {
    manager.setDeviceWidth(800);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager.view());
    EXPECT_NE(pane, nullptr);
    pane->resize(800, 400);
    pane->show();
    scheduler_.runAll();
    return *pane;
  }

  Spectrum_Display& shownPane(SpectrumSingle& spectrum) {
    manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
    return shownPane(*manager_);
  }

  // The labels' anchors in ascending m/z match expected (m/z as the stored points keep it).
  static void expectAnchors(const Spectrum_Display& pane, const std::vector<Point>& expected) {
    std::vector<Point> found;
    for (const SpectrumLabel* label : pane.labels().all()) found.push_back(label->location());
    // Sorted so that a check does not depend on the order in which the pane lists its labels;
    // expected must be ascending too.
    std::ranges::sort(found, [](Point a, Point b) { return a.x < b.x; });
    // Guards the indexing below. A fatal failure leaves this helper, not the test that called it.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].x, expected[i].x, 1e-4) << i;
      EXPECT_EQ(found[i].y, expected[i].y) << i;
    }
  }

  // The label's rectangle is centred over its anchor's view point and lies above it (half a label
  // above, or moved down to the top of the info layer when it would leave the spectrum's range).
  static void expectCentredOverAnchor(const Spectrum_Display& pane, const SpectrumLabel& label) {
    const DrawContainer* curve = pane.layers().viewOfSpectrum();
    const DrawContainer* info = pane.layers().viewOfSpectrumInfo();
    const QPointF view = curve->dataToViewTransformation().map(QPointF(label.location().x, label.location().y));
    // The info layer's position is added because its own coordinates start at its corner, while a
    // widget's geometry counts from its parent. The rectangle has no size; its corner carries the
    // point.
    const QPointF anchor = info->widgetRectFromView(Rect{view.x(), view.y(), 0.0, 0.0}).topLeft() + QPointF(info->pos());
    const QRect rect = label.geometry();
    // One pixel of tolerance, since widget geometry is whole pixels while the mapped anchor is
    // fractional.
    EXPECT_NEAR(rect.x() + rect.width() / 2.0, anchor.x(), 1.0) << label.plainText().toStdString();
    EXPECT_LE(rect.y() + rect.height(), anchor.y() + 1.0) << label.plainText().toStdString();
  }

  // Declared before manager_ and so destroyed after it, because the environment given to the panes
  // holds its bare address.
  LabelPaneScheduler scheduler_;
  std::shared_ptr<Spectrum_DisplayManager> manager_;
};

TEST_F(SpectrumLabelsTest, SelectedPeaksAreLabelledOnTheMagnifiedCurve) {
  Spectrum_Display& pane = shownPane(twoPeaks());
  manager_->setMagnifiers({Rect{650.0, 100.0, 100.0, 3.0}});  // factor 3 about 100 from 650 to 750
  EXPECT_FALSE(pane.validateAction("labelSelectedPeaks:"));
  EXPECT_FALSE(pane.validateAction("removeAllLabels:"));
  pane.selections().addSelectionFromXToX(490.0, 510.0);
  pane.selections().addSelectionFromXToX(690.0, 710.0);
  pane.selections().addSelectionFromXToX(1100.0, 1200.0);  // beyond the spectrum: no points, no label
  EXPECT_TRUE(pane.validateAction("labelSelectedPeaks:"));
  // Cleared so that the flag checked below can come from the labelling alone.
  manager_->setHasChanges(false);
  pane.performAction("labelSelectedPeaks:", nullptr);

  // The peak at 700 lies inside the magnifier, so its anchor follows the magnified curve: 100 + 3
  // * (1000 - 100) = 2800. The peak at 500 is outside 650 to 750 and keeps 1000.
  expectAnchors(pane, {{500.0, 1000.0}, {700.0, 2800.0}});
  // Labelling uses up the selections, including the one that held no points. The step without
  // selections at the end of this test relies on that.
  EXPECT_TRUE(pane.layers().viewOfSpectrumSelection()->drawElements().empty());
  EXPECT_TRUE(manager_->hasChanges());
  EXPECT_TRUE(pane.validateAction("removeAllLabels:"));
  std::vector<std::string> texts;
  for (const SpectrumLabel* label : pane.labels().all()) texts.push_back(label->plainText().toStdString());
  std::ranges::sort(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{formattedX(500.0), formattedX(700.0)}));
  EXPECT_EQ(pane.labels().all().front()->text().runs().front().attributes.fontSize, 11.0);

  mustSucceed(UserDefaults::standard().setObject("ManualYLabeling", Value(true)));
  pane.selections().addSelectionFromXToX(490.0, 510.0);
  pane.labels().labelSelectedPeaks();
  // The peak at 500 already has a label; labelling it again adds another beside it, hence 2 + 1.
  EXPECT_EQ(pane.labels().all().size(), 3u);
  const std::vector<SpectrumLabel*> labels = pane.labels().all();
  // The opening parenthesis tells the new label, with m/z and intensity, from the two made before
  // the default was set.
  const auto manual = std::ranges::find_if(labels, [](const SpectrumLabel* label) { return label->plainText().startsWith("("); });
  ASSERT_NE(manual, labels.end());
  EXPECT_EQ((*manual)->plainText().toStdString(), "(" + formattedX(500.0) + "; " + formattedY(1000.0) + ")");

  // Without selections nothing happens.
  manager_->setHasChanges(false);
  pane.labels().labelSelectedPeaks();
  EXPECT_EQ(pane.labels().all().size(), 3u);
  EXPECT_FALSE(manager_->hasChanges());
}

TEST_F(SpectrumLabelsTest, FreeTextLabelsRemovalAndScriptCommands) {
  Spectrum_Display& pane = shownPane(twoPeaks());
  // Pins the y range to 0 to 4000, as a free label's height depends on the range shown: the anchor
  // expected below, 3000, is three quarters of it.
  manager_->drawSpectrumFromXToXFromYToYConsideringLabels(400.0, 1000.0, 0.0, 4000.0, false);
  ASSERT_EQ(manager_->displayedDataBounds().height, 4000.0);
  EXPECT_EQ(pane.labelPaneKind(), SpectrumLabelPane::spectrum);
  pane.labels().addTextLabel("", 600.0);
  EXPECT_TRUE(pane.labels().all().empty());
  pane.labels().addTextLabel("note", 600.0);
  expectAnchors(pane, {{600.0, 3000.0}});

  manager_->setHasChanges(false);
  pane.performAction("removeAllLabels:", nullptr);
  // Delivers pending deferred deletions at once, so widgets handed to deleteLater are gone before
  // the checks.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(pane.labels().all().empty());
  EXPECT_TRUE(manager_->hasChanges());
  manager_->setHasChanges(false);
  pane.labels().removeAllLabels();  // none there: the state stays as it is
  EXPECT_FALSE(manager_->hasChanges());

  // Location and length give 690 to 710, which holds the apex at 700. No magnifier is set in this
  // test, so the anchor stays at 1000.
  pane.scripts().addLabel(Value::Dictionary{{"xRange", Value(Value::Dictionary{{"location", Value(690.0)}, {"length", Value(20.0)}})}});
  expectAnchors(pane, {{700.0, 1000.0}});
  // A list of ranges is taken as well. Its second entry has no length and adds nothing; otherwise
  // 700 would appear twice below.
  pane.scripts().addLabel(Value::Dictionary{{"xRange", Value(Value::Array{Value(Value::Dictionary{{"location", Value(490.0)}, {"length", Value(20.0)}}),
                                                               Value(Value::Dictionary{{"location", Value(690.0)}})})}});
  expectAnchors(pane, {{500.0, 1000.0}, {700.0, 1000.0}});
  pane.scripts().addTextLabel(Value::Dictionary{{"info", Value("script")}, {"xPosition", Value(800.0)}});
  pane.scripts().addTextLabel(Value::Dictionary{{"info", Value("no position")}});
  // A position that cannot be drawn counts as none, as on a map pane.
  const std::size_t selections = pane.selections().count();
  for (const double unplaceable : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    pane.scripts().addTextLabel(Value::Dictionary{{"info", Value("unplaceable")}, {"xPosition", Value(unplaceable)}});
    pane.scripts().addSelection(Value::Dictionary{{"xRange", Value(Value::Dictionary{{"location", Value(unplaceable)}, {"length", Value(20.0)}})}});
  }
  // Two peak labels and "script"; the texts with a missing, NaN or infinite position added none.
  EXPECT_EQ(pane.labels().all().size(), 3u);
  EXPECT_EQ(pane.selections().count(), selections);
  pane.scripts().removeLabels();
  EXPECT_TRUE(pane.labels().all().empty());
}

TEST_F(SpectrumLabelsTest, LabelsFollowTheZoomAndComeBackFromThePanesArchive) {
  Spectrum_Display& pane = shownPane(twoPeaks());
  pane.selections().addSelectionFromXToX(490.0, 510.0);
  pane.selections().addSelectionFromXToX(690.0, 710.0);
  pane.labels().labelSelectedPeaks();
  pane.labels().addTextLabel("m/z 612.3\nI 850", 612.3);
  ASSERT_EQ(pane.labels().all().size(), 3u);
  for (const SpectrumLabel* label : pane.labels().all()) expectCentredOverAnchor(pane, *label);
  manager_->drawSpectrumFromXToX(450.0, 650.0);
  // The label at 700 is outside the 450 to 650 now shown, so the check covers those at 500 and
  // 612.3.
  for (const SpectrumLabel* label : pane.labels().all())
    if (label->location().x < 650.0) expectCentredOverAnchor(pane, *label);
  // The y range makes room for the labels inside the x range; the labels take the pane's background.
  ASSERT_EQ(manager_->placedLabels().size(), 3u);
  // The same x range is drawn without and then with regard to the labels, so a difference in the
  // upper y bound comes from the labels alone.
  manager_->drawSpectrumFromXToXConsideringLabels(450.0, 650.0, false);
  const double withoutLabels = manager_->displayedDataBounds().maxY();
  manager_->drawSpectrumFromXToXConsideringLabels(450.0, 650.0, true);
  EXPECT_GT(manager_->displayedDataBounds().maxY(), withoutLabels);
  pane.setBackgroundColor(QColor(10, 20, 30));
  for (const SpectrumLabel* label : pane.labels().all()) EXPECT_EQ(label->backgroundColor(), QColor(10, 20, 30));

  const LabelRecords before = manager_->labelRecords();
  const Data archive = PaneKindRegistry::shared().encode(*manager_);
  auto decoded = std::dynamic_pointer_cast<Spectrum_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  // Compared before the decoded pane is shown, so the records must come from the archive and not
  // from a later layout.
  EXPECT_EQ(decoded->labelRecords(), before);
  Spectrum_Display& restored = shownPane(*decoded);
  EXPECT_EQ(restored.labels().all().size(), 3u);
  EXPECT_EQ(restored.labels().collectLabels().size(), 3u);
  for (const SpectrumLabel* label : restored.labels().all()) expectCentredOverAnchor(restored, *label);
}

TEST_F(SpectrumLabelsTest, OlderLabelDataIsReadAndDamagedLabelsAreLeftOut) {
  SpectrumSingle& spectrum = twoPeaks();
  // The second anchor lies far outside the spectrum's 400 to 1000 and still counts: reading keeps
  // records whatever their position.
  const LabelRecords older{LabelRecord{Point{500.0, 1000.0}, AttributedText("old"), false},
                           LabelRecord{Point{12.3, 4.5}, AttributedText("tiny"), false}};
  struct Case {
    const char* what;
    std::string_view key;
    ArchiveValue value;
    std::size_t labels;
  };
  const Case cases[] = {
      {"the older form", Spectrum_DisplayManager::spectrumLabelDataKey, ArchiveValue(LabelSetTransformer::archivedLabels(older)), 2},
      {"older bytes that are no archive", Spectrum_DisplayManager::spectrumLabelDataKey, ArchiveValue(Data{1, 2, 3}), 0},
      {"records that are no list", Spectrum_DisplayManager::spectrumLabelsKey, ArchiveValue("labels"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedArchiver archiver;
    // A pane's complete state goes in first and the label entry under test is added to it, so the
    // rest of the archive is as a pane writes it.
    paneFor(spectrum)->encodeState(archiver);
    archiver.encodeValue(c.key, c.value);
    const Data bytes = archiver.encodedData();
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
    ASSERT_TRUE(unarchiver);
    auto manager = paneFor(spectrum);
    // Decoding must succeed in the damaged cases too: unreadable labels cost the labels, not the
    // pane.
    ASSERT_TRUE(manager->decodeState(*unarchiver));
    EXPECT_EQ(manager->labelRecords().size(), c.labels);
  }
}

TEST_F(SpectrumLabelsTest, PictureOfPeakAndTextLabelsBeforeAndAfterAZoom) {
  Spectrum_Display& pane = shownPane(twoPeaks());
  pane.selections().addSelectionFromXToX(490.0, 510.0);
  pane.selections().addSelectionFromXToX(690.0, 710.0);
  pane.labels().labelSelectedPeaks();
  pane.labels().addTextLabel("free text", 600.0);
  const auto picture = [&](std::string_view name) {
    // Laid out right here, so the picture and the label rectangles read afterwards belong to the
    // same layout, also straight after the zoom.
    pane.paneLayout().layoutSpectrumPane();
    QImage image(pane.size(), QImage::Format_ARGB32);
    pane.render(&image);
    saveScreenshot(image, name);
    // Text pixels inside every shown label: something darker than the background in its middle.
    for (const SpectrumLabel* label : pane.labels().all()) {
      // After the zoom to 480 to 620 this passes over the label at 700, which has no place in the
      // picture.
      if (!label->isVisibleTo(&pane) || !label->geometry().intersects(image.rect())) continue;  // off the range shown
      int dark = 0;
      // Clipped to the picture, because pixels may be read only inside it. QRect's right and
      // bottom are the last pixels within, hence the inclusive loops.
      const QRect rect = label->geometry().intersected(image.rect());
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
          if (image.pixelColor(x, y).lightness() < 100) ++dark;
      // Lightness runs from 0 to 255, and the fixture fixes the light appearance, so pixels below
      // 100 stand for text. Asking for more than five keeps a few stray dark pixels from passing
      // as a label.
      EXPECT_GT(dark, 5) << name << " " << label->plainText().toStdString();
      expectCentredOverAnchor(pane, *label);
    }
  };
  picture("spectrum-labels-before-zoom");
  manager_->drawSpectrumFromXToX(480.0, 620.0);
  picture("spectrum-labels-after-zoom");
}

}  // namespace
}  // namespace tessivane::testing
