// Tests of a run's map pane's script commands (the map drawn over a named range, selections and
// labels, chromatogram and spectrum panes opened from ranges, incomplete arguments opening nothing),
// its copy look with undo, and the assistant's rows of its overlays.
#include <QtWidgets/QLineEdit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/UndoManager.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMapScriptCommands.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

// A grid that keeps the panes added below the map.
class KeptPanes final : public PaneGridHost {
public:
  DataCollection* representedCollection() const override { return nullptr; }
  // A reference has no empty answer to give, so this ends the process if anything asks for it,
  // where the pointer queries beside it can answer null.
  PaneArrangement& arrangement() const override { std::abort(); }
  UndoManager& undoManager() const override { return undo; }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  Point viewLocation(const DisplayPane&) const override { return Point{0.0, 0.0}; }
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  std::vector<DisplayPane*> visibleViews() const override { return {}; }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  void removeView(DisplayPane&) override {}
  // The column and row are ignored: this method and the row variant below both append to the same
  // list. A test can therefore count the panes a command opened without knowing where the command
  // wanted them placed.
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                        std::size_t, std::size_t) override {
    added.push_back(manager);
  }
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                             std::size_t) override {
    added.push_back(manager);
  }
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}

  // Sharing ownership here keeps the managers of opened panes alive while a test reads the raw
  // pane pointers that the commands return. The list has to be emptied before the stored objects
  // behind those panes are taken down, which TearDown sees to.
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> added;
  // Mutable because undoManager() is const yet hands out a reference that can be changed.
  mutable UndoManager undo;
};

// A range is a start and a length, not a start and an end: rangeRecord(404.0, 2.0) covers 404 to
// 406.
Value rangeRecord(double location, double length) {
  return Value(Value::Dictionary{{"location", Value(location)}, {"length", Value(length)}});
}

// The sizes are extents from the corner x, y, so rectRecord(403.0, 4.0, 4.0, 8.0) covers 403 to
// 407 in m/z and 4 to 12 in minutes.
Value rectRecord(double x, double y, double width, double height) {
  return Value(Value::Dictionary{{"x", Value(x)}, {"y", Value(y)}, {"width", Value(width)}, {"height", Value(height)}});
}

// Has a start but no length. The tests pass it alone, where the command has to treat it as no
// range at all, and inside arrays, where it has to be skipped while complete neighbours still
// count.
const Value incompleteRange(Value::Dictionary{{"location", Value(405.0)}});

// Joins one map manager to a grid that records what is opened from it. A test calls
// useScriptedFills(), gets a settled pane from shownMapOf, runs commands through the pane's
// scriptCommands(), and then checks the pane, map_ or grid_.added.
class ChromatogramMapCommandsTest : public MapViewWorld {
protected:
  void SetUp() override {
    MapViewWorld::SetUp();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
  }
  void TearDown() override {
    // Releases in the reverse of the order of making: the panes opened from the map, then the map,
    // then the base. The map manager was made from the base's paneEnvironment and from a run of
    // its context, so it must not outlive them.
    grid_.added.clear();
    map_.reset();
    MapViewWorld::TearDown();
  }

  // Makes the manager, sets its pixel source and parent before asking for the view, then shows the
  // pane at a fixed size and waits. Extractions are already awaited here, so useScriptedFills()
  // has to come before this call. The returned reference is valid as long as map_ holds the
  // manager.
  ChromatogramMap_Display& shownMapOf(Chromatogram* run) {
    map_ = makeManager<ChromatogramMap_DisplayManager>(
        paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
    map_->setScreenPixelsSource([] { return screen; });
    // The commands that open panes reach the grid through this parent, which is how their panes
    // end up in grid_.added.
    map_->setParentViewController(&grid_);
    auto* pane = dynamic_cast<ChromatogramMap_Display*>(map_->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(800, 500);
    pane->show();
    // Waiting here gives each test a settled map to start from, so a later wait concerns only what
    // the test itself has drawn.
    EXPECT_TRUE(extractionsDone(*map_));
    return *pane;
  }

  // Declared before map_ and so destroyed after it, because the manager is given a plain pointer
  // to this grid.
  KeptPanes grid_;
  std::shared_ptr<ChromatogramMap_DisplayManager> map_;
};

// Takes its expected bounds from the manager's own drawing methods and then requires the script
// command to end at the same ones. The test thus needs no hard-coded bounds and keeps holding if
// the manager adjusts a requested area before showing it.
TEST_F(ChromatogramMapCommandsTest, DisplayRectDrawsTheNamedRangeAndTheWholeMapForIncompleteArguments) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(run);
  // What the manager shows for each way of drawing, asked directly.
  const auto boundsAfter = [&](const std::function<void()>& draw) {
    // Draws, waits for the extraction to end, and only then reads the bounds, so the value belongs
    // to the drawing just asked for.
    draw();
    EXPECT_TRUE(extractionsDone(*map_));
    return map_->displayedDataBounds();
  };
  const Rect whole = boundsAfter([&] { map_->drawMap(); });
  // The same area as the complete rectangle in the table, given by its edges: 403 + 4 = 407 and 4
  // + 8 = 12.
  const Rect rect = boundsAfter([&] { map_->drawMapFromXToXFromYToY(403.0, 407.0, 4.0, 12.0); });
  const Rect mzOnly = boundsAfter([&] { map_->drawMapFromXToX(404.0, 406.0); });
  // Both areas must differ from the whole map, or the table could not tell a command that honours
  // its arguments from one that falls back to the whole map.
  ASSERT_NE(rect, whole);
  ASSERT_NE(mzOnly, whole);
  struct Case {
    const char* what;
    Value::Dictionary arguments;
    Rect shown;
  };
  // An empty rect still counts as given: the xRange beside it is not consulted and the whole map
  // is drawn. Without a rect, the range starting at 404 with length 2 has to match the direct
  // drawing from 404 to 406.
  const Case cases[] = {
      {"a complete rectangle", {{"rect", rectRecord(403.0, 4.0, 4.0, 8.0)}}, rect},
      {"a rectangle without height",
       {{"rect", Value(Value::Dictionary{{"x", Value(403.0)}, {"y", Value(4.0)}, {"width", Value(4.0)}})}},
       whole},
      {"a rectangle wins over an m/z range",
       {{"rect", Value(Value::Dictionary{})}, {"xRange", rangeRecord(404.0, 2.0)}},
       whole},
      {"an m/z range", {{"xRange", rangeRecord(404.0, 2.0)}}, mzOnly},
      {"an incomplete m/z range", {{"xRange", incompleteRange}}, whole},
      {"nothing", {}, whole},
  };
  for (const Case& c : cases) {
    // Moves to a small area that no case expects. Several cases in a row expect the whole map, so
    // without this step a command that did nothing would pass on the result of the case before it.
    map_->drawMapFromXToXFromYToY(401.0, 402.0, 1.0, 2.0);
    ASSERT_TRUE(extractionsDone(*map_));
    pane.scriptCommands().displayRect(c.arguments);
    ASSERT_TRUE(extractionsDone(*map_));
    EXPECT_EQ(map_->displayedDataBounds(), c.shown) << c.what;
  }
}

// Follows the number of selections and labels through a chain of commands, so each expected count
// builds on the one before. A command with incomplete arguments has to leave the count as it was.
TEST_F(ChromatogramMapCommandsTest, ScriptSelectionsAndLabelsTakeCompleteRecordsOnly) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(run);
  // Counts the elements of the selection view, so the test sees what is drawn and not merely what
  // a command accepted.
  const auto selections = [&] { return pane.viewOfMapSelection()->drawElements().size(); };

  // The middle record has an x but no y, width or height. It must not stop the record after it
  // from being added, so three records give two selections.
  pane.scriptCommands().addSelection(
      {{"rect", Value(Value::Array{rectRecord(401.0, 3.0, 2.0, 4.0), Value(Value::Dictionary{{"x", Value(404.0)}}),
                                   rectRecord(407.0, 13.0, 2.0, 4.0)})}});
  EXPECT_EQ(selections(), 2u) << "the incomplete record is skipped";
  // A record outside an array is accepted too, and it adds to the selections already there: 2 + 1
  // = 3.
  pane.scriptCommands().addSelection({{"rect", rectRecord(404.0, 8.0, 2.0, 4.0)}});
  EXPECT_EQ(selections(), 3u) << "one record alone";
  pane.scriptCommands().removeSelections();
  EXPECT_EQ(selections(), 0u);

  // The rectangle spans 404 to 406 m/z and 8 to 12 min, which encloses the peak at 405 and 10.
  pane.scriptCommands().addLabel({{"rect", rectRecord(404.0, 8.0, 2.0, 4.0)}});
  EXPECT_EQ(pane.labels().all().size(), 1u) << "the peak at 405 m/z, 10 min is labelled";
  // Each of these two calls lacks one of the two required values, so the label count has to stay
  // at the one peak label.
  pane.scriptCommands().addTextLabel({{"info", Value(std::string("no place"))}});
  pane.scriptCommands().addTextLabel({{"xPosition", Value(406.0)}});
  EXPECT_EQ(pane.labels().all().size(), 1u) << "a text label needs its text and its m/z";
  pane.scriptCommands().addTextLabel({{"info", Value(std::string("marked"))}, {"xPosition", Value(406.0)}});
  ASSERT_EQ(pane.labels().all().size(), 2u);
  // One command takes away both kinds of label, the peak's and the text's.
  pane.scriptCommands().removeLabels();
  EXPECT_TRUE(pane.labels().all().empty());
}

// First runs the commands that must open nothing, checking both the null answer and the untouched
// grid, and then those that succeed. The order matters: the final count of three is also the count
// of successful commands because the grid was empty before them.
TEST_F(ChromatogramMapCommandsTest, PaneOpeningCommandsAnswerTheNewPaneOrNothingForIncompleteArguments) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(run);
  // Two ways of not being a range: a record without its length, and a string where a record
  // belongs.
  const Value noneComplete(Value::Array{incompleteRange, Value(std::string("405"))});
  struct NilCase {
    const char* what;
    // The commands return pointers to different pane types. Casting them to void* lets one table
    // hold them all and compare each with null.
    std::function<void*()> command;
  };
  const NilCase nothingOpens[] = {
      {"a chromatogram without xRange", [&] { return static_cast<void*>(pane.scriptCommands().displayChromatogramSpectrum({})); }},
      {"a chromatogram of ranges none complete",
       [&] {
         return static_cast<void*>(pane.scriptCommands().displayChromatogramSpectrum({{"xRange", noneComplete}}));
       }},
      {"a chromatogram of an incomplete range",
       [&] {
         return static_cast<void*>(pane.scriptCommands().displayChromatogramSpectrum({{"xRange", incompleteRange}}));
       }},
      {"a spectrum of an incomplete range",
       [&] {
         return static_cast<void*>(pane.scriptCommands().displaySpectrum({{"xRange", incompleteRange}}));
       }},
      {"a fragment chromatogram of a run without parallel fragmentation",
       [&] {
         // Range and precursor are both complete here, so the null answer can come only from the
         // run. FragmentCommandsTakeThePrecursorCoveringTheRange makes the same kind of call on a
         // run that does have fragmentation windows.
         return static_cast<void*>(pane.scriptCommands().displayFragmentChromatogramSpectrum(
             {{"xRange", rangeRecord(405.0, 1.0)}, {"precursorSelection", Value(405.0)}}));
       }},
      {"a fragment spectrum without precursor",
       [&] {
         return static_cast<void*>(pane.scriptCommands().displayFragmentSpectrum({{"timeRange", rangeRecord(5.0, 1.0)}}));
       }},
  };
  for (const NilCase& c : nothingOpens) EXPECT_EQ(c.command(), nullptr) << c.what;
  // A null answer alone would not show that no pane had been added, so the grid is checked as
  // well.
  EXPECT_TRUE(grid_.added.empty());

  // Start 404.5 with length 1.0 has to give a trace from 404.5 to 405.5. A bound that is missing
  // reads as 0.0 and fails the comparison instead of throwing.
  ChromSpectrum_Display* one = pane.scriptCommands().displayChromatogramSpectrum({{"xRange", rangeRecord(404.5, 1.0)}});
  ASSERT_NE(one, nullptr);
  EXPECT_NEAR(one->shownTrace()->startX2().value_or(0.0), 404.5, 1e-9);
  EXPECT_NEAR(one->shownTrace()->endX2().value_or(0.0), 405.5, 1e-9);
  // The two complete ranges are given in descending order after an incomplete one. The trace is
  // expected to start at 401.5, the lower of the two complete starts, although 407.5 comes first
  // in the array.
  ChromSpectrum_Display* several = pane.scriptCommands().displayChromatogramSpectrum(
      {{"xRange", Value(Value::Array{incompleteRange, rangeRecord(407.5, 1.0), rangeRecord(401.5, 1.0)})}});
  ASSERT_NE(several, nullptr);
  EXPECT_NEAR(several->shownTrace()->startX2().value_or(0.0), 401.5, 1e-9) << "the complete ranges only";
  // The same argument name has another meaning for this command: 8 to 12 is a span of minutes,
  // which encloses the peak at 10 min, and not a span of m/z.
  Spectrum_Display* spectrum = pane.scriptCommands().displaySpectrum({{"xRange", rangeRecord(8.0, 4.0)}});
  ASSERT_NE(spectrum, nullptr) << "xRange read as times";
  EXPECT_EQ(grid_.added.size(), 3u);
}

// Needs a run built with precursor windows, since the three-peak run of the other tests answers
// null to these commands. Three calls have to open a pane, and two calls that lack a range or a
// precursor have to add none.
TEST_F(ChromatogramMapCommandsTest, FragmentCommandsTakeThePrecursorCoveringTheRange) {
  Expected<ParallelFragmentationRun> built =
      buildParallelFragmentationRun(context(), library(), ParallelFragmentationRunSpec::tiny());
  ASSERT_TRUE(built.has_value()) << built.error().description();
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(built->run);
  // Asks for the second window by its own m/z, so the value surely lies in a window other than the
  // first. at() throws if the run was built with fewer than two.
  PrecursorSelection* second = built->windows.at(1);
  const double asked = second->mz().value_or(0.0);

  ChromSpectrum_Display* fragments = pane.scriptCommands().displayFragmentChromatogramSpectrum(
      {{"xRange", rangeRecord(463.0, 0.5)}, {"precursorSelection", Value(asked)}});
  ASSERT_NE(fragments, nullptr);
  // The incomplete record is passed over, which leaves two complete ranges, 463.0 to 463.5 and
  // 576.0 to 576.5.
  ChromSpectrum_Display* ofRanges = pane.scriptCommands().displayFragmentChromatogramSpectrum(
      {{"xRange", Value(Value::Array{incompleteRange, rangeRecord(463.0, 0.5), rangeRecord(576.0, 0.5)})},
       {"precursorSelection", Value(asked)}});
  ASSERT_NE(ofRanges, nullptr);
  // A complete precursor does not make up for an array in which no range is complete.
  EXPECT_EQ(pane.scriptCommands().displayFragmentChromatogramSpectrum(
                {{"xRange", Value(Value::Array{incompleteRange})}, {"precursorSelection", Value(asked)}}),
            nullptr)
      << "no complete range";
  EXPECT_EQ(pane.scriptCommands().displayFragmentChromatogramSpectrum({{"xRange", rangeRecord(463.0, 0.5)}}), nullptr) << "no precursor";
  // Here the range is one of time, 1.1 to 1.3 min, under its own argument name timeRange.
  FragSpectrum_Display* spectrum =
      pane.scriptCommands().displayFragmentSpectrum({{"timeRange", rangeRecord(1.1, 0.2)}, {"precursorSelection", Value(asked)}});
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(grid_.added.size(), 3u);
}

// Puts a selection and a label on the map, records how the widgets and the label look, applies the
// copy look inside one undo group, and then requires a single undo to bring back the recorded
// state.
TEST_F(ChromatogramMapCommandsTest, ACopyShowsNoSelectionsNorStainingControlsAndOpaqueLabelsUntilUndone) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(run);
  pane.selections().addSelectionFromXToXFromYToY(404.0, 406.0, 8.0, 12.0);
  pane.labels().addTextLabel("marked", 406.0);
  ASSERT_EQ(pane.labels().all().size(), 1u);
  MapLabel& label = *pane.labels().all().front();
  MapView& map = *pane.viewOfMap();
  const std::vector<QWidget*> hidden{pane.viewOfMapSelection(), pane.viewOfFrontSelection(), map.normalizationSlider(),
                                     map.upperNormalizationField(), map.lowerNormalizationField()};
  // Some of these widgets may already be hidden. Recording each one's state lets the test require
  // that undo restores it, and not that undo simply shows everything.
  std::vector<bool> before;
  for (QWidget* widget : hidden) before.push_back(widget->isHidden());
  const QColor background = label.backgroundColor();

  UndoManager undo;
  // The group gathers whatever the preparation registers into one step, so the single undo()
  // further down has to revert all of it. The group must be closed before undo() is called.
  undo.beginUndoGrouping();
  pane.prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  // isHidden() reports the widget's own hidden state and not whether an ancestor happens to be
  // invisible, so it shows what the preparation did to each widget.
  for (QWidget* widget : hidden) EXPECT_TRUE(widget->isHidden()) << widget->metaObject()->className();
  // The label's background becomes fully transparent while the label as a whole becomes fully
  // opaque, so its text stands at full strength on the copied map.
  EXPECT_EQ(label.backgroundColor().alpha(), 0);
  EXPECT_DOUBLE_EQ(label.opacityOfLabel(), 1.0);

  undo.undo();
  for (std::size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(hidden[i]->isHidden(), before[i]) << i;
  EXPECT_EQ(label.backgroundColor(), background);
  EXPECT_DOUBLE_EQ(label.opacityOfLabel(), MapLabel::opacity);
}

// Checks the overlay rows by counting from the end, so the map panes may give more or fewer rows
// before them without breaking the comparison.
TEST_F(ChromatogramMapCommandsTest, TheAssistantAddsTheOverlaysRowsAfterTheMapPanes) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  ChromatogramMap_Display& pane = shownMapOf(run);
  const std::vector<AssistantEntry> rows = pane.generateAssistantInfoText();
  // Must be an ASSERT: with fewer than seven rows, rows.end() - 7 below would lie before the
  // beginning.
  ASSERT_GE(rows.size(), 7u);
  const std::vector<AssistantEntry> overlays(rows.end() - 7, rows.end());
  const char* regions[] = {"Overlay",
                           "Overlay",
                           "Overlay Menu",
                           "Overlay Staining Slider",
                           "Overlay Staining Slider",
                           "Overlay Staining Slider Fields",
                           "Overlay Transparency Slider"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(overlays[i].region, regions[i]) << i;
  EXPECT_EQ(overlays[0].infoText, "Adds an overlay map");
  EXPECT_EQ(overlays[1].infoText, "Deletes the topmost overlay");
  EXPECT_EQ(rows[rows.size() - 8].region, "Label") << "the map pane's rows come first";
}

}  // namespace
}  // namespace tessivane::testing
