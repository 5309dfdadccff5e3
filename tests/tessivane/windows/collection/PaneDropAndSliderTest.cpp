// The grid view of a collection window as a drop target for panes (moves by edges, copies with
// Option, spectra laid over, the indicator drawn on the front view, refusals that change nothing),
// its spectrum slider engaged with the active spectrum pane, and the View menu's create actions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <QtCore/QMimeData>
#include <QtTest/QTest>

#include "platform/settings/UserDefaults.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "tessivane/displays/framework/ChromatogramPaneAccess.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/DraggingSourceSimulator.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/collection/SpectrumSlider.h"

namespace tessivane {
namespace {

using namespace testing;
using PaneDropRules::DropSide;
using Notes = std::vector<std::vector<std::string>>;

constexpr std::uint32_t copyLinkMove = 19;  // what a pane's own drag offers

// A spectrum pane as the grid sees it: a displayed range of a spectrum from 300 to 1300, and a
// record of what the slider and drops sent it.
class FakeSpectrumPane : public DisplayPane, public SpectrumPaneAccess, public SpectrumPaneAccessHolder {
public:
  // The pane is its own access object. The holder's getter is const while callers need to change
  // the pane, hence the cast.
  SpectrumPaneAccess& spectrumPaneAccess() const override { return *const_cast<FakeSpectrumPane*>(this); }
  Rect displayedDataBounds() const override { return shown; }
  double spectrumStartX() const override { return startX; }
  double spectrumEndX() const override { return endX; }
  double xUncertaintyAtX(double /*x*/) const override { return uncertainty; }
  double drawingWidth() const override { return 500.0; }
  bool showsChromatogramTrace() const override { return trace; }
  RepresentedObject shownSpectrum() const override { return displayManager()->representedObject(); }
  void shiftX(double centre, bool released) override { sent.push_back({"shiftX", centre, released}); }
  void scaleX(double value, bool released) override { sent.push_back({"scaleX", value, released}); }
  // A drop passes no factor along with the spectrum; a call that has one fails the running test
  // right here.
  void addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> factor) override {
    overlays.push_back(spectrum);
    EXPECT_FALSE(factor.has_value());
  }

  struct Sent {
    std::string action;
    double value;
    bool released;
    // Lets a test compare a whole sequence of calls at once; the values are compared exactly,
    // without tolerance.
    friend bool operator==(const Sent&, const Sent&) = default;
  };
  // Origin, then size: the pane shows 400 to 600 of a spectrum running from 300 to 1300, so its
  // centre is 500 and half its width is 100. The slider numbers in the tests follow from these.
  Rect shown{400, 0, 200, 10};
  double startX = 300.0;
  double endX = 1300.0;
  double uncertainty = 0.01;
  bool trace = false;
  std::vector<Sent> sent;
  std::vector<RepresentedObject> overlays;
};

class FakeSpectrum_DisplayManager : public NotePane_DisplayManager {
public:
  static constexpr std::string_view className = "FakeSpectrum_DisplayManager";
  std::string_view archiveTag() const override { return className; }
  // The cast to a reference throws if the view is of another class, so a wrongly built pane stops
  // the test at once.
  FakeSpectrumPane& spectrumPane() { return dynamic_cast<FakeSpectrumPane&>(*view()); }

protected:
  DisplayPane* makeView() override { return new FakeSpectrumPane(); }
};

// A map pane of a run, for the create actions.
class FakeMapPane : public DisplayPane, public ChromatogramPaneAccess {
public:
  Kind chromatogramPaneKind() const override { return kind; }
  Chromatogram* paneChromatogram() const override { return run; }
  ChromatogramGroup* paneChromatogramGroup() const override { return group; }
  ChromatogramAlignment* alignmentForNewAlignmentDisplay() const override { return alignment; }
  // Tests switch this to make the same pane stand for a map or for a chromatogram group.
  Kind kind = Kind::chromatogramMap;
  Chromatogram* run = nullptr;
  // As a chromatogram group pane: its group and what its getter answers.
  ChromatogramGroup* group = nullptr;
  ChromatogramAlignment* alignment = nullptr;
};

class FakeMap_DisplayManager : public NotePane_DisplayManager {
protected:
  DisplayPane* makeView() override { return new FakeMapPane(); }
};

// What the display factory was asked to make for the create actions: the kind and the context.
struct Made {
  std::string kind;
  Value::Dictionary context;
};
// The list lives as long as the process, so the registered factories can write to it from any
// test. SetUp empties it, otherwise records of an earlier test would be counted.
std::vector<Made>& madePanes() {
  static std::vector<Made> made;
  return made;
}

// Runs before each test although the registry is shared by the whole process, so the same tags are
// added again each time. The factories therefore hold no reference to a fixture; what they record
// goes to madePanes.
void registerTestKinds() {
  PaneKindRegistry& registry = PaneKindRegistry::shared();
  registry.add(PaneKind{.tag = std::string(FakeSpectrum_DisplayManager::className),
                        .version = 1,
                        .makeEmpty =
                            [](const PaneEnvironment& environment) {
                              return makeManager<FakeSpectrum_DisplayManager>(environment);
                            },
                        .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                                      const Value::Dictionary& context) -> PaneKind::Manager {
                          // Declines unless the context names this view type. The missing key and
                          // the value that isn't a string are tested first, since the last
                          // comparison dereferences the string.
                          auto type = context.find(std::string(PaneKindRegistry::viewTypeKey));
                          if (type == context.end() || type->second.stringValue() == nullptr || *type->second.stringValue() != "FakeSpectrumView")
                            return nullptr;
                          auto manager = makeManager<FakeSpectrum_DisplayManager>(environment);
                          manager->setRepresentedObject(object);
                          return manager;
                        }});
  // Makes the registry count the fake as a spectrum pane, although its own tag is a different one.
  // Drop rules that ask for that kind then apply to it.
  registry.registerKindTest("Spectrum_DisplayManager", [](const DisplayPane_DisplayManager& manager) {
    return dynamic_cast<const FakeSpectrum_DisplayManager*>(&manager) != nullptr;
  });
  // The kinds the create actions' objects are shown by, each recording what it was asked.
  for (const char* tag : {"Sequence_DisplayManager", "NormGroup_DisplayManager", "IonGroup_DisplayManager", "ChromatogramGroup_DisplayManager",
                          "ProteinGroup_DisplayManager", "MolecularMarker_DisplayManager", "DatabaseSearchJoin_DisplayManager",
                          "MolecularReference_DisplayManager", "MarkerFragmentGroup_DisplayManager", "Precursor_DisplayManager",
                          "ChroGroupAlignment_DisplayManager"}) {
    registry.add(PaneKind{
        .tag = tag,
        .version = 1,
        .makeEmpty =
            [](const PaneEnvironment& environment) { return makeManager<NotePane_DisplayManager>(environment); },
        .factory = [kind = std::string(tag)](const PaneEnvironment& environment, const RepresentedObject& object,
                                             const Value::Dictionary& context) -> PaneKind::Manager {
          // Only what the collection's factory table sends here: stored objects.
          if (object.storedObject.get() == nullptr) return nullptr;
          // Recorded with the full context, so a test can see which view type and position were
          // asked for. The note set below carries the kind as well, which identifies the pane in
          // the grid.
          madePanes().push_back(Made{kind, context});
          auto manager = makeManager<NotePane_DisplayManager>(environment);
          manager->setRepresentedObject(object);
          manager->setNote(kind);
          return manager;
        }});
  }
}

class PaneDropAndSliderTest : public PaneTestWorld {
protected:
  void SetUp() override {
    // The kinds have to be known before the world is set up and before any pane is made from them.
    registerTestKinds();
    madePanes().clear();
    PaneTestWorld::SetUp();
    // The flag is read at each request, so setting option to true acts as holding the key down
    // until the test sets it back.
    view().setModifierSource([this] { return LogicalModifiers{.option = option}; });
    QApplication::processEvents();  // the first layout
    // The data is empty: a pane drag is recognised by the type being present, while the pane
    // itself travels in DragInfo::sourcePane.
    paneData.setData(pasteboardType(DisplayPane::paneViewTypeName), QByteArray());
  }

  DataCollectionGraphicsView& view() { return *window->gridView(); }

  // Reads the visible layout as rows from top to bottom, each from left to right, so one
  // comparison checks order, row breaks and the number of panes. A pane that isn't a note pane
  // makes the cast throw.
  Notes notes() const {
    Notes rows;
    for (const auto& row : arrangement->visibleViewControllers()) {
      rows.emplace_back();
      for (const auto& manager : row) rows.back().push_back(dynamic_cast<NotePane_DisplayManager&>(*manager).note());
    }
    return rows;
  }

  // Adds a pane through the arrangement, with the view type that selects the fake's factory. Each
  // call makes a new string as its model, so two panes never share a data object. Returns null,
  // after a failed expectation, if another kind of pane was made.
  std::shared_ptr<FakeSpectrum_DisplayManager> addSpectrumPane(const std::string& note) {
    auto made = arrangement->addViewControllerForDataObject(RepresentedObject{.model = std::make_shared<std::string>(note)},
                                                           {{std::string(PaneKindRegistry::viewTypeKey), Value(std::string("FakeSpectrumView"))}});
    auto manager = std::dynamic_pointer_cast<FakeSpectrum_DisplayManager>(made);
    EXPECT_NE(manager, nullptr);
    if (manager != nullptr) manager->setNote(note);
    view().layoutPanes();
    return manager;
  }

  // The point at the fractions (fx from the left, fy from the bottom) of pane's frame, y up.
  Point at(DisplayPane& pane, double fx, double fy) {
    // Earlier drops may have changed the arrangement, so the frames are brought up to date before
    // one is read.
    view().layoutPanes();
    const QRect frame = pane.geometry();
    // Turns the widget's y, counted down from the top, into one counted up from the bottom. In a
    // view 400 high, a frame at y 20 and 100 high has its lower edge at 400 - 20 - 100 = 280, and
    // fy 0.5 gives 330.
    return Point{frame.x() + fx * frame.width(), view().height() - frame.y() - frame.height() + fy * frame.height()};
  }

  // Builds a drag as it would arrive from a pane of this program; tests change single fields of
  // the result to get the refused variants.
  DragInfo dragOf(DisplayPane& pane, Point point, std::uint32_t mask = copyLinkMove) {
    DragInfo info;
    info.sourcePane = &pane;
    info.mimeData = &paneData;
    info.sourceOperationMask = mask;
    info.location = QPointF(point.x, point.y);
    info.destinationWindow = window.get();
    return info;
  }

  // Both stages must accept: when preparation refuses, the drop isn't performed and the result is
  // false.
  bool drop(const DragInfo& info) { return view().prepareForDragOperation(info) && view().performDragOperation(info); }

  bool option = false;
  QMimeData paneData;
};

// ---- Moves, copies and overlays

TEST_F(PaneDropAndSliderTest, AnEdgeDropMovesThePaneBesideItsTarget) {
  const auto third = addNotePane("third");
  ASSERT_EQ(notes(), (Notes{{"first", "second", "third"}}));
  struct Step {
    std::shared_ptr<NotePane_DisplayManager> dragged;
    std::shared_ptr<NotePane_DisplayManager> target;
    double fx;
    double fy;
    Notes expected;
  };
  // Each step starts from the layout the previous one left, so their order matters. In the third,
  // first leaves the row third, second, first and gets a row of its own on top. In the last,
  // second leaves its row empty and that row disappears.
  const Step steps[] = {
      {first, third, 0.05, 0.5, {{"second", "first", "third"}}},  // rightwards within the row: before the target
      {third, second, 0.05, 0.5, {{"third", "second", "first"}}},
      {first, second, 0.5, 0.97, {{"first"}, {"third", "second"}}},  // the upper edge: a new row above
      {third, first, 0.5, 0.03, {{"first"}, {"third"}, {"second"}}},  // the lower edge: a new row below
      {second, third, 0.96, 0.5, {{"first"}, {"third", "second"}}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(view().draggingUpdated(dragOf(paneOf(step.dragged), at(paneOf(step.target), step.fx, step.fy))), PaneDropRules::Operation::move);
    EXPECT_TRUE(drop(dragOf(paneOf(step.dragged), at(paneOf(step.target), step.fx, step.fy))));
    EXPECT_EQ(notes(), step.expected) << step.dragged->note() << " onto " << step.target->note();
    EXPECT_TRUE(view().frontView()->drawElements().empty()) << "the drop takes the indicator away";
  }
}

TEST_F(PaneDropAndSliderTest, RefusedDropsChangeNothingAndDrawNoIndicator) {
  // What counts is the type of the data, not its contents, so plain text is refused whatever it
  // says.
  QMimeData foreign;
  foreign.setData(QStringLiteral("text/plain"), QByteArray("DisplayPaneView"));
  DraggingSourceSimulator atTheWindowsCorner;  // (10, 10) in the window: the slider band, no pane
  atTheWindowsCorner.sourcePane = &paneOf(second);
  atTheWindowsCorner.mimeData = &paneData;
  atTheWindowsCorner.sourceOperationMask = copyLinkMove;
  atTheWindowsCorner.locateIn(view());
  struct Case {
    std::string what;
    DragInfo drag;
  };
  DragInfo ofAnotherType = dragOf(paneOf(first), at(paneOf(second), 0.05, 0.5));
  ofAnotherType.mimeData = &foreign;
  DragInfo ofAnotherProgram = dragOf(paneOf(first), at(paneOf(second), 0.05, 0.5));
  // A drag without a source pane is how one from another program looks to the view, even when its
  // data has the right type.
  ofAnotherProgram.sourcePane = nullptr;
  const Case cases[] = {
      {"another type", ofAnotherType},
      {"another program", ofAnotherProgram},
      {"outside every pane", atTheWindowsCorner},
      {"onto the dragged pane", dragOf(paneOf(first), at(paneOf(first), 0.95, 0.5))},
      {"with a mask of neither copy nor move", dragOf(paneOf(first), at(paneOf(second), 0.05, 0.5), DraggingSourceSimulator::initialOperationMask)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view().draggingUpdated(c.drag), 0u) << c.what;
    EXPECT_TRUE(view().frontView()->drawElements().empty()) << c.what;
    EXPECT_FALSE(drop(c.drag)) << c.what;
    EXPECT_EQ(notes(), (Notes{{"first", "second"}})) << c.what;
  }

  // With one pane left, any move would put it back where it is, so both the entering and the
  // updating answer refuse.
  grid->removeView(paneOf(second));
  const DragInfo alone = dragOf(paneOf(first), at(paneOf(first), 0.05, 0.5));
  EXPECT_EQ(view().draggingEntered(alone), 0u);
  EXPECT_EQ(view().draggingUpdated(alone), 0u);
  EXPECT_FALSE(drop(alone));
  EXPECT_EQ(notes(), (Notes{{"first"}}));
  option = true;  // with Option the only pane is copied
  EXPECT_EQ(view().draggingUpdated(alone), PaneDropRules::Operation::copy);
  EXPECT_TRUE(drop(alone));
  // The copy's note is empty because only the data object is taken over, not what the test wrote
  // on the pane. It stands first since the drop was at the left edge.
  EXPECT_EQ(notes(), (Notes{{"", "first"}})) << "a copy of the pane's data, before it";
}

TEST_F(PaneDropAndSliderTest, ASimulatedDragAtAWindowPointMovesAsARealOne) {
  DraggingSourceSimulator simulated;
  EXPECT_EQ(simulated.sourceOperationMask, 8u);
  simulated.sourcePane = &paneOf(second);
  simulated.mimeData = &paneData;
  // The simulator hasn't been given a location yet, so its initial one is used.
  EXPECT_FALSE(view().performDragOperation(simulated)) << "at (10, 10) of the window: below the panes";
  const Point leftEdgeOfFirst = at(paneOf(first), 0.02, 0.5);
  // The grid view fills the window: window and view coordinates agree.
  ASSERT_EQ(view().mapTo(window.get(), QPoint(0, 0)), QPoint(0, 0));
  // Both y values count up from the bottom, while the view and the window share their top left
  // corner. A point of the view is therefore higher in the window by the difference of the two
  // heights, and locateIn takes that off again.
  simulated.setDraggingLocation(QPointF(leftEdgeOfFirst.x, leftEdgeOfFirst.y + window->height() - view().height()));
  simulated.locateIn(view());
  EXPECT_EQ(simulated.location, QPointF(leftEdgeOfFirst.x, leftEdgeOfFirst.y));
  // Called without prepareForDragOperation, so performing a drop has to work out the target by
  // itself.
  EXPECT_TRUE(view().performDragOperation(simulated));
  EXPECT_EQ(notes(), (Notes{{"second", "first"}}));
}

TEST_F(PaneDropAndSliderTest, OptionDropsAStoreCopyOfTheDataObjectAsANewPane) {
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  ions->setIonGroupName("Liver ions");
  auto shown = std::dynamic_pointer_cast<NotePane_DisplayManager>(
      grid->addViewControllerForDataObject(RepresentedObject{.storedObject = ions}, notePaneContext()));
  shown->setNote("ions");
  // Saved first, so that the unsaved changes found at the end can come only from the copy.
  ASSERT_TRUE(context().save().has_value());
  ASSERT_EQ(notes(), (Notes{{"ions", "first", "second"}}));
  option = true;
  EXPECT_EQ(view().draggingUpdated(dragOf(paneOf(shown), at(paneOf(second), 0.5, 0.95))), PaneDropRules::Operation::copy);
  EXPECT_TRUE(drop(dragOf(paneOf(shown), at(paneOf(second), 0.5, 0.95))));
  ASSERT_EQ(arrangement->visibleViewControllers().size(), 2u) << "a new row above the target's";
  const auto& copy = arrangement->visibleViewControllers().front().front();
  auto* copied = copy->representedObject().storedObject.as<IonGroup>();
  ASSERT_NE(copied, nullptr);
  // A separate object in the store, recognisable by the word added to its name, so editing the
  // copy leaves the original alone.
  EXPECT_NE(copied, ions);
  EXPECT_EQ(copied->ionGroupName(), "Liver ions copy");
  EXPECT_TRUE(context().hasChanges()) << "left unsaved";
  EXPECT_EQ(copy->nibName(), "NoteView") << "a pane of the same kind";
  EXPECT_EQ(grid->activeView(), copy->view());
}

TEST_F(PaneDropAndSliderTest, TheMiddleOfASpectrumPaneOfTheSameKindTakesTheDraggedSpectrum) {
  const auto spectrum = addSpectrumPane("spectrum");
  const auto trace = addSpectrumPane("trace");
  const auto other = addSpectrumPane("other spectrum");
  // From here on this pane counts as showing a chromatogram trace, which makes it differ from the
  // other two although all three have the same class.
  trace->spectrumPane().trace = true;
  // The first row takes four panes here and the fifth begins a second row. This matters below,
  // where the drop that moves the pane also removes that row.
  ASSERT_EQ(notes(), (Notes{{"first", "second", "spectrum", "trace"}, {"other spectrum"}}));
  EXPECT_EQ(view().draggingEntered(dragOf(paneOf(other), at(paneOf(spectrum), 0.5, 0.5))), PaneDropRules::Operation::copy);
  EXPECT_TRUE(drop(dragOf(paneOf(other), at(paneOf(spectrum), 0.5, 0.5))));
  ASSERT_EQ(spectrum->spectrumPane().overlays.size(), 1u);
  EXPECT_EQ(spectrum->spectrumPane().overlays.front(), other->representedObject());
  EXPECT_EQ(notes(), (Notes{{"first", "second", "spectrum", "trace"}, {"other spectrum"}})) << "nothing moves";
  // Option asks for a new pane, and the middle of a spectrum pane offers no side to put one on, so
  // the drop is refused instead of being turned into an overlay.
  option = true;
  EXPECT_FALSE(drop(dragOf(paneOf(other), at(paneOf(spectrum), 0.5, 0.5)))) << "with Option: no copy onto a pane";
  EXPECT_EQ(spectrum->spectrumPane().overlays.size(), 1u);
  option = false;

  // A spectrum onto the middle of a trace is an edge drop: it moves.
  EXPECT_TRUE(drop(dragOf(paneOf(other), at(paneOf(trace), 0.5, 0.5))));
  EXPECT_TRUE(trace->spectrumPane().overlays.empty());
  // The exact middle of the trace resolves to its right side, so the pane lands after it. The
  // first row grows to five, since a drop isn't held to the four that adding panes keeps to.
  EXPECT_EQ(notes(), (Notes{{"first", "second", "spectrum", "trace", "other spectrum"}}));
}

TEST_F(PaneDropAndSliderTest, APaneOfAnotherWindowComesOnlyAsACopyOfATransferableKind) {
  DataCollection* elsewhere = context().insertNewObject<DataCollection>("DataCollection").value();
  // A second arrangement with its own collection, but in the same environment, so its panes are
  // made by the same registered kinds.
  auto otherArrangement = std::make_shared<PaneArrangement>(elsewhere, paneEnvironment);
  auto otherSpectrum = std::dynamic_pointer_cast<FakeSpectrum_DisplayManager>(otherArrangement->addViewControllerForDataObject(
      RepresentedObject{.model = std::make_shared<std::string>("far")}, {{"typeOfView", Value(std::string("FakeSpectrumView"))}}));
  auto otherNote = otherArrangement->addViewControllerForDataObject(RepresentedObject{.model = std::make_shared<std::string>("far note")},
                                                                    notePaneContext());
  PaneGridTestWindow otherWindow(otherArrangement);
  otherWindow.resize(300, 200);
  otherWindow.show();
  otherSpectrum->setNote("far");

  const Point edge = at(paneOf(second), 0.95, 0.5);
  // Entering and updating answer differently for a pane of another window. Entering judges the
  // kind and offers a copy even without Option; updating also looks at the key and refuses while
  // it is up.
  EXPECT_EQ(view().draggingEntered(dragOf(*otherSpectrum->view(), edge)), PaneDropRules::Operation::copy);
  EXPECT_EQ(view().draggingUpdated(dragOf(*otherSpectrum->view(), edge)), 0u) << "a plain drop from elsewhere";
  EXPECT_FALSE(drop(dragOf(*otherSpectrum->view(), edge)));
  EXPECT_EQ(view().draggingEntered(dragOf(*otherNote->view(), edge)), 0u) << "not a kind that travels";
  option = true;
  // Option doesn't help a note pane: the kind has to be one that may travel, whichever key is
  // held.
  EXPECT_EQ(view().draggingUpdated(dragOf(*otherNote->view(), edge)), 0u);
  EXPECT_TRUE(drop(dragOf(*otherSpectrum->view(), edge)));
  ASSERT_EQ(arrangement->numberOfVisibleViews(), 3u);
  // This model isn't a stored object, so no store copy is made and both panes show the same one.
  EXPECT_EQ(arrangement->visibleViewControllers().front().back()->representedObject().model,
            otherSpectrum->representedObject().model);
  EXPECT_EQ(otherArrangement->numberOfVisibleViews(), 2u) << "the dragged pane stays where it was";
}

// ---- The indicator

TEST_F(PaneDropAndSliderTest, TheIndicatorIsOneStrokeOnTheFrontViewForEachSide) {
  const auto spectrum = addSpectrumPane("spectrum");
  // Source and target are both spectrum panes, since the case in the middle of the target needs an
  // overlay to be possible.
  const auto target = addSpectrumPane("target");
  view().resize(600, 400);
  view().layoutPanes();
  struct Case {
    DropSide side;
    double fx;
    double fy;
  };
  const Case cases[] = {{DropSide::left, 0.03, 0.5}, {DropSide::right, 0.97, 0.5}, {DropSide::above, 0.5, 0.97},
                        {DropSide::below, 0.5, 0.03}, {DropSide::onto, 0.5, 0.5}};
  const QColor stroke = NamedColors::resolve(Color::named(NamedColor::selectedTextBackgroundColor));
  for (const Case& c : cases) {
    ASSERT_NE(view().draggingUpdated(dragOf(paneOf(spectrum), at(paneOf(target), c.fx, c.fy))), 0u);
    const auto& elements = view().frontView()->drawElements();
    // One element after every update, not one more each time: a new indicator replaces the one of
    // the previous case.
    ASSERT_EQ(elements.size(), 1u);
    const auto* indicator = dynamic_cast<const DrawPrimitive*>(elements.front().get());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->lineWidth(), 2.0);
    EXPECT_EQ(indicator->color(), Color::named(NamedColor::selectedTextBackgroundColor));

    // A probe on the path: the middle of the line, or of the rectangle's left side.
    const QRect frame = paneOf(target).geometry();
    // QRect::bottom() is y + height - 1, hence the further 1. With a view height of 400, y 20 and
    // height 100, bottom is 119 and the lower edge 400 - 119 - 1 = 280.
    const Rect targetFrame{static_cast<double>(frame.x()), static_cast<double>(view().height() - frame.bottom() - 1),
                           static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const PaneDropRules::IndicatorPath path =
        PaneDropRules::indicatorPath(c.side, targetFrame, Rect{0, 0, static_cast<double>(view().width()), static_cast<double>(view().height())});
    const Point probe = path.rectangle ? Point{path.rectangle->x, path.rectangle->y + path.rectangle->height / 2}
                                       : Point{(path.from.x + path.to.x) / 2, (path.from.y + path.to.y) / 2};
    const QImage picture = view().frontView()->grab().toImage();
    // The image counts y down from the top again, so the probe is turned back.
    const QPoint pixel(static_cast<int>(probe.x), static_cast<int>(view().height() - probe.y));
    bool stroked = false;
    for (int dx = -1; dx <= 0; ++dx)
      for (int dy = -1; dy <= 0; ++dy)
        stroked = stroked || picture.pixelColor(pixel + QPoint(dx, dy)).rgb() == stroke.rgb();
    EXPECT_TRUE(stroked) << "side " << static_cast<int>(c.side) << " at " << pixel.x() << ", " << pixel.y();
  }
  view().draggingExited();
  EXPECT_TRUE(view().frontView()->drawElements().empty());
}

// ---- The spectrum slider

TEST_F(PaneDropAndSliderTest, TheSliderSlidesOrZoomsTheActiveSpectrumPaneAndGoesBackToIdle) {
  const auto spectrum = addSpectrumPane("spectrum");
  SpectrumSlider& slider = *view().spectrumSlider();
  FakeSpectrumPane& pane = spectrum->spectrumPane();
  grid->setActiveView(&pane);
  // The centre may move only so far that the shown range stays within the spectrum: 300 + 100 =
  // 400 up to 1300 - 100 = 1200, and it now stands at 500.
  EXPECT_EQ(slider.setting(), (SpectrumSliderSetting::Setting{400, 1200, 500})) << "idle, it follows the active pane";

  slider.pressed(false);
  EXPECT_EQ(slider.action(), SpectrumSlider::Action::shiftX);
  // The slider works in whole steps, so the wanted centre is converted first. 700 has to come back
  // exactly, as the record below is compared without tolerance.
  slider.setValue(slider.stepOfValue(700));
  slider.releasedAfterPress();
  // One message during the drag and a last one marked as released, both with the same centre.
  EXPECT_EQ(pane.sent, (std::vector<FakeSpectrumPane::Sent>{{"shiftX", 700, false}, {"shiftX", 700, true}}));
  EXPECT_TRUE(slider.isIdle());

  // A real press with Option zooms; the release brings the slider back into line with the pane.
  pane.sent.clear();
  pane.uncertainty = 0.1;
  QTest::mousePress(&slider, Qt::LeftButton, ModifierMap::qtModifierOfOption(), QPoint(2, 2));
  EXPECT_EQ(slider.action(), SpectrumSlider::Action::scaleX);
  // With the uncertainty set to 0.1 above, the narrowest range is 10 * 0.1 = 1; the widest is 1300
  // - 300 = 1000.
  EXPECT_EQ(slider.setting().minimum, 1.0) << "ten uncertainties";
  EXPECT_EQ(slider.setting().maximum, 1000.0) << "the spectrum's width";
  // Released without Option: the action was chosen at the press and still ends as a zoom, as the
  // last message shows.
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  ASSERT_FALSE(pane.sent.empty());
  EXPECT_EQ(pane.sent.back().action, "scaleX");
  EXPECT_TRUE(pane.sent.back().released);
  EXPECT_TRUE(slider.isIdle());
  // The fake doesn't change its shown range when told to zoom, so the slider returns to exactly
  // the values it had before the press.
  EXPECT_EQ(slider.setting(), (SpectrumSliderSetting::Setting{400, 1200, 500}));
}

TEST_F(PaneDropAndSliderTest, TheSliderStaysIdleWithoutASpectrumItCanSetUp) {
  const auto spectrum = addSpectrumPane("spectrum");
  SpectrumSlider& slider = *view().spectrumSlider();
  FakeSpectrumPane& pane = spectrum->spectrumPane();
  // Goes through press, move and release, so a slider that wrongly engaged would leave messages in
  // pane.sent, which is checked at the end.
  const auto pressAndDrag = [&] {
    slider.pressed(false);
    slider.setValue(slider.value() + 1000);
    slider.releasedAfterPress();
  };
  grid->setActiveView(&paneOf(first));
  // A pane that isn't a spectrum pane gives the slider nothing to follow, so it takes its resting
  // setting.
  EXPECT_EQ(slider.setting(), SpectrumSliderSetting::resting);
  pressAndDrag();
  EXPECT_TRUE(slider.isIdle()) << "a pane of another kind";

  grid->setActiveView(nullptr);
  pressAndDrag();
  EXPECT_TRUE(slider.isIdle()) << "no active pane";

  grid->setActiveView(&pane);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& damage : std::vector<std::function<void()>>{[&] { pane.shown.x = nan; }, [&] { pane.endX = pane.startX; },
                                                               [&] { pane.shown.width = std::numeric_limits<double>::infinity(); }}) {
    // The good values are put back before each damage, so every round tests one fault alone: a NaN
    // origin, a spectrum of no width, or an infinite shown range.
    pane.shown = Rect{300, 0, 1000, 10};
    pane.startX = 300;
    pane.endX = 1300;
    damage();
    pressAndDrag();
    EXPECT_TRUE(slider.isIdle());
  }
  // The whole spectrum is shown, so both limits of the centre meet: 300 + 500 = 800 and 1300 - 500
  // = 800. With no uncertainty that range stays empty and the slider can't be set up.
  pane.shown = Rect{300, 0, 1000, 10};
  pane.endX = 1300;
  pane.uncertainty = 0.0;  // the whole spectrum shown, nothing to widen it by
  pressAndDrag();
  EXPECT_TRUE(slider.isIdle());
  // Covers all the drags above at once, as the record is never cleared in this test.
  EXPECT_TRUE(pane.sent.empty());
}

// ---- The create actions

TEST_F(PaneDropAndSliderTest, CreateActionsStoreTheirObjectUnsavedAndShowItInANewPane) {
  struct Case {
    std::string_view selector;
    std::string kind;
    std::function<void(ManagedObject&)> check;
  };
  const Case cases[] = {
      {PaneCreateActions::createSequenceView, "Sequence_DisplayManager",
       [this](ManagedObject& made) {
         EXPECT_EQ(collection->sequences(), std::vector<Sequence*>{dynamic_cast<Sequence*>(&made)});
         // Row -1 asks for a place above the first row, which is why the pane is found alone in a
         // new top row.
         EXPECT_EQ(madePanes().front().context.at("position"), Value(Value::Array{Value(0.0), Value(-1.0)}));
         EXPECT_EQ(notes().front(), std::vector<std::string>{"Sequence_DisplayManager"}) << "a new top row";
       }},
      {PaneCreateActions::createNormalizationGroupView, "NormGroup_DisplayManager",
       [this](ManagedObject& made) {
         auto& group = dynamic_cast<NormIonGroup&>(made);
         EXPECT_EQ(group.ionGroupName(), "Normalization Ion Group");
         // Compared with the user's default instead of a fixed value, so the test holds whichever
         // way that default is set.
         EXPECT_EQ(group.totalIonCountNormalization(), UserDefaults::standard().boolForKey("chromatogramNormalizationByTotalIonCount"));
         EXPECT_EQ(collection->normIonGroups().size(), 1u);
       }},
      {PaneCreateActions::createProteinGroupView, "ProteinGroup_DisplayManager",
       [this](ManagedObject& made) {
         EXPECT_EQ(dynamic_cast<ProteinGroup&>(made).name(), "ProteinGroup");
         EXPECT_EQ(collection->proteinGroups().size(), 1u);
       }},
      {PaneCreateActions::createMolecularMarkerView, "MolecularMarker_DisplayManager",
       [](ManagedObject& made) { EXPECT_EQ(dynamic_cast<MolecularMarkerGroup&>(made).name(), "MarkerGroup"); }},
      {PaneCreateActions::createDatabaseGroupView, "DatabaseSearchJoin_DisplayManager",
       [](ManagedObject& made) { EXPECT_EQ(dynamic_cast<DatabaseSearchJoin&>(made).name(), "Database Search Group"); }},
      {PaneCreateActions::createMolecularReferenceView, "MolecularReference_DisplayManager",
       [this](ManagedObject&) { EXPECT_EQ(collection->molecularReferenceGroups().size(), 1u); }},
      {PaneCreateActions::createFragmentIonView, "MarkerFragmentGroup_DisplayManager",
       [this](ManagedObject&) { EXPECT_EQ(collection->markerFragmentGroups().size(), 1u); }},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that exactly one request can be expected and front() is the one of
    // this case.
    madePanes().clear();
    EXPECT_TRUE(validateAction(c.selector, &paneOf(first)));
    // Sent with a pane as the starting point and no target, so the action has to find its own way
    // to the grid view's create actions.
    ASSERT_TRUE(sendAction(c.selector, nullptr, nullptr, &paneOf(first))) << c.selector;
    ASSERT_EQ(madePanes().size(), 1u) << c.selector;
    EXPECT_EQ(madePanes().front().kind, c.kind);
    // The new pane becomes the active one, which is how the object made by the action is reached.
    auto& active = *grid->activeView()->displayManager();
    EXPECT_EQ(dynamic_cast<NotePane_DisplayManager&>(active).note(), c.kind);
    ManagedObject* made = active.representedObject().storedObject.get();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isInserted()) << "unsaved";
    c.check(*made);
  }
  // Only the record of the last case, the fragment ion pane, is still in the list here.
  EXPECT_EQ(madePanes().front().context.count("position"), 0u) << "the others are placed as the grid places new panes";
}

TEST_F(PaneDropAndSliderTest, TheNewIonGroupIsAnnouncedAndTheChromatogramGroupNeedsAStore) {
  // The services are replaced by recorders, so announcements and alerts can be checked without a
  // real listener or dialog.
  PaneCreateActions& actions = view().createActions();
  std::vector<std::vector<ManagedObjectID>> announced;
  actions.services().announceInsertedObjects = [&announced](const std::vector<ManagedObjectID>& ids) { announced.push_back(ids); };
  std::vector<std::string> alerts;
  actions.services().showAlert = [&alerts](std::string_view message, std::string_view information) {
    alerts.push_back(std::string(message) + " / " + std::string(information));
  };

  actions.perform(PaneCreateActions::createIonGroupView);
  ASSERT_EQ(collection->ionGroups().size(), 1u);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced.front(), std::vector<ManagedObjectID>{collection->ionGroups().front()->objectID()});

  actions.perform(PaneCreateActions::createChromatogramGroupView);
  EXPECT_EQ(collection->chromatogramGroups().size(), 1u) << "it joins the collection after its pane";
  EXPECT_TRUE(alerts.empty());

  // Without a store nothing is inserted, and the chromatogram group says so.
  actions.services().mainContext = [] { return nullptr; };
  // Validation doesn't ask for a store, so the item stays enabled and the failure shows only when
  // the action is performed.
  EXPECT_TRUE(actions.validateMenuItem(PaneCreateActions::createChromatogramGroupView));
  actions.perform(PaneCreateActions::createChromatogramGroupView);
  actions.perform(PaneCreateActions::createSequenceView);
  // Exactly one alert for two failed actions: the sequence action gives up silently.
  EXPECT_EQ(alerts, std::vector<std::string>{"No chromatogram group created. / The file required to generate the chromatogram group could not be created."});
  EXPECT_EQ(collection->chromatogramGroups().size(), 1u);
  EXPECT_TRUE(collection->sequences().empty());
}

TEST_F(PaneDropAndSliderTest, ThePrecursorTableOfTheActiveRunAtItsPlaceOrOfTheCollectionsFirstRun) {
  Chromatogram* run = context().insertNewObject<Chromatogram>("Chromatogram").value();
  auto* fragment = context().insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName).value();
  fragment->setPrecursorChromatogram(run);
  Chromatogram* bare = context().insertNewObject<Chromatogram>("Chromatogram").value();
  PaneCreateActions& actions = view().createActions();
  // The run with a fragment spectrum exists in the store but hasn't joined the collection yet, so
  // it doesn't count.
  EXPECT_FALSE(actions.validateMenuItem(PaneCreateActions::createPrecursorView)) << "no run of the collection has fragment spectra";

  auto map = makeManager<FakeMap_DisplayManager>(paneEnvironment);
  map->setNote("map");
  // Places are column, then row, so this is the second pane of the top row, the place the first
  // case passes on.
  arrangement->insertViewController(map, Point{1, 0});
  auto& mapPane = dynamic_cast<FakeMapPane&>(*map->view());
  mapPane.run = run;
  grid->setActiveView(&mapPane);
  ASSERT_EQ(grid->viewLocation(mapPane), (Point{1, 0}));
  struct Case {
    Chromatogram* activeRun;
    Point location;
    std::optional<Value> position;
  };
  const Value atTheMap(Value::Array{Value(1.0), Value(0.0)});
  const Case cases[] = {
      {run, Point{1, 0}, atTheMap},
      {run, Point{0, 0}, std::nullopt},  // at the origin no place is passed
      {bare, Point{1, 0}, std::nullopt},  // the collection's first run with fragment spectra
  };
  // Now the collection has a run with fragment spectra to fall back on, which the last case needs
  // because its active run has none.
  ASSERT_TRUE(collection->addObjectToDataCollection(run));
  for (const Case& c : cases) {
    mapPane.run = c.activeRun;
    grid->moveViewFromPosition(grid->viewLocation(mapPane), c.location, false);
    // The previous round ended with the table's pane active and then removed, so the map pane has
    // to be made active again.
    grid->setActiveView(&mapPane);
    madePanes().clear();
    EXPECT_TRUE(actions.validateMenuItem(PaneCreateActions::createPrecursorView));
    actions.perform(PaneCreateActions::createPrecursorView);
    ASSERT_EQ(madePanes().size(), 1u);
    EXPECT_EQ(madePanes().front().kind, "Precursor_DisplayManager");
    const Value::Dictionary& made = madePanes().front().context;
    EXPECT_EQ(made.at("typeOfView"), Value(std::string("PrecursorView")));
    if (c.position) {
      EXPECT_EQ(made.at("position"), *c.position);
    } else {
      EXPECT_EQ(made.count("position"), 0u);
    }
    // Removes the table just made, so the next round starts with the same panes.
    grid->removeView(*grid->activeView());
  }
  grid->setActiveView(&mapPane);
  EXPECT_TRUE(actions.validateMenuItem(PaneCreateActions::createChromatogramMapView));
  // A map pane without a run leaves the map action nothing to show, so the item is disabled.
  mapPane.run = nullptr;
  grid->setActiveView(&mapPane);
  EXPECT_FALSE(actions.validateMenuItem(PaneCreateActions::createChromatogramMapView));
}

TEST_F(PaneDropAndSliderTest, TheAlignmentOfTheActiveGroupOrMapPane) {
  Chromatogram* a = context().insertNewObject<Chromatogram>("Chromatogram").value();
  Chromatogram* b = context().insertNewObject<Chromatogram>("Chromatogram").value();
  ChromatogramGroup* group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value();
  ASSERT_TRUE(group->mutableChromatograms().insert(a).has_value());
  // Not tied to any run, so it can be found only through the pane's own answer; the other one is
  // found through run a.
  auto* ofTheGroup = context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment").value();
  auto* ofTheRun = context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment").value();
  ofTheRun->setAlignedChromatogram(a);
  auto manager = makeManager<FakeMap_DisplayManager>(paneEnvironment);
  manager->setNote("group or map");
  arrangement->insertViewController(manager, std::nullopt);
  auto& pane = dynamic_cast<FakeMapPane&>(*manager->view());
  pane.kind = ChromatogramPaneAccess::Kind::chromatogramGroup;
  pane.group = group;
  pane.alignment = ofTheGroup;
  PaneCreateActions& actions = view().createActions();
  // Performs the action with the pane active and returns the object shown in the new pane, or null
  // if the item is disabled or no new pane became active. It removes the new pane again, so every
  // call starts from the same grid.
  const auto alignmentShown = [&]() -> ManagedObject* {
    grid->setActiveView(&pane);
    if (!actions.validateMenuItem(PaneCreateActions::createChromatogramAlignmentView)) return nullptr;
    actions.perform(PaneCreateActions::createChromatogramAlignmentView);
    DisplayPane* made = grid->activeView();
    ManagedObject* shown = made != &pane ? made->displayManager()->representedObject().storedObject.get() : nullptr;
    if (made != &pane) grid->removeView(*made);
    return shown;
  };
  // An alignment needs at least two runs, so the item is disabled although the pane already has an
  // alignment to offer.
  EXPECT_EQ(alignmentShown(), nullptr) << "a group of one run";
  ASSERT_TRUE(group->mutableChromatograms().insert(b).has_value());
  EXPECT_EQ(alignmentShown(), ofTheGroup) << "the group pane's own choice";
  pane.kind = ChromatogramPaneAccess::Kind::chromatogramMap;
  pane.run = a;
  // The pane still holds its group and that group's alignment, but as a map it is judged by its
  // run.
  EXPECT_EQ(alignmentShown(), ofTheRun) << "an alignment of the map's run";
  // A new run that was put into no group; the group and alignment left on the pane must not be
  // used in its place.
  pane.run = context().insertNewObject<Chromatogram>("Chromatogram").value();
  EXPECT_EQ(alignmentShown(), nullptr) << "a run of no group";
}

TEST_F(PaneDropAndSliderTest, WithoutACollectionEveryCreateActionIsDisabled) {
  auto loose = std::make_shared<PaneArrangement>(nullptr, paneEnvironment);
  PaneGridTestWindow looseWindow(loose);
  PaneCreateActions& actions = looseWindow.gridView()->createActions();
  for (const PaneCreateActions::MenuEntry& entry : PaneCreateActions::menuEntries()) {
    EXPECT_FALSE(actions.validateMenuItem(entry.selector)) << entry.selector;
    // Performed in spite of being disabled: without a collection an action must also do nothing
    // when it is called directly.
    actions.perform(entry.selector);
  }
  EXPECT_EQ(loose->numberOfVisibleViews(), 0u);
  EXPECT_TRUE(actions.validateMenuItem("someOtherAction:")) << "other items are left enabled";
}

}  // namespace
}  // namespace tessivane
