// Tests of the data graph's actions, drops and properties window: a new graph across the range
// shown, cut, hide and show with validation, the title line, the properties window following the
// active pane, the drops of ion groups, normalisation groups (with the write-back of edited
// curves), chromatogram groups and proteins (bad references skipped) from fake group panes, and the
// window's symbol, row and column edits, paste limits, undo and chooser.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <memory>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/settings/UserDefaults.h"
#include "stored/IonGroup.h"
#include "stored/Protein.h"
#include "stored/ions/ChromatographicIon.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/GroupStoreFixture.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/graph/AlignmentGraphSource.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/DataGraphDisplayActions.h"
#include "tessivane/displays/graph/DataGraphDisplayDrops.h"
#include "tessivane/displays/graph/DataGraphDisplayLegend.h"
#include "tessivane/displays/graph/DataGraphLinkWiring.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/graph/NormalizationCurveSource.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane::testing {
namespace graphactions {

// A group pane as the normalisation and chromatogram group panes answer a graph pane.
class FakeGroup_DisplayManager : public DisplayPane_DisplayManager, public NormalizationCurveSource, public AlignmentGraphSource {
public:
  // The graph pane gets these same shared objects and not copies, so a test that later edits a
  // curve through its own pointer edits the one shown. Left empty, the list stands for a group
  // without curves.
  std::vector<std::shared_ptr<DataGraphObject>> curves;
  std::vector<std::shared_ptr<DataGraphObject>> alignments;
  // One entry for each write-back, in the order received. The points are copied into a vector
  // because the span passed in doesn't own them.
  std::vector<std::pair<std::string, std::vector<XYPoint>>> written;

  std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForNormalizationCurvesForGraph(DataGraph_DisplayManager&) override {
    return curves;
  }
  void writeNormalizationFactors(std::string_view uri, std::span<const XYPoint> points) override {
    written.emplace_back(std::string(uri), std::vector<XYPoint>(points.begin(), points.end()));
  }
  std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForChromatogramAlignmentsForGraph(DataGraph_DisplayManager&) override {
    return alignments;
  }
};

// Style 3 is the one the properties window lists as "  Point", which the symbol test expects to
// find chosen before it changes it.
std::shared_ptr<DataGraphObject> line(std::vector<XYPoint> points, std::string label = {}) {
  auto made = DataGraphObject::make(std::move(points));
  made->setPointStyle(3);
  made->setConnected(true);
  made->setLabel(std::move(label));
  return made;
}

// Mime data offering the given types, each with bytes (empty for none).
std::unique_ptr<QMimeData> offering(const std::vector<std::pair<std::string_view, QByteArray>>& types) {
  // A type set with empty bytes is still listed among the formats. That is enough for the group
  // drops, which take their objects from the source pane and not from the bytes.
  auto data = std::make_unique<QMimeData>();
  for (const auto& [type, bytes] : types) data->setData(pasteboardType(type), bytes);
  return data;
}

class DataGraphActions : public GroupStoreFixture {
protected:
  // The base fixture is set up first because the last line needs its context(). Archive types,
  // defaults, pane kinds and link wiring are registered here so that they are in place before a
  // test builds its first pane.
  void SetUp() override {
    GroupStoreFixture::SetUp();
    // Fixing the light mode keeps the active and inactive background colours compared below from
    // depending on the desktop's own setting.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerFoundationsArchiveTypes();
    registerDrawingArchiveTypes();
    Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
    ExtensibleText::registerArchiveType(ArchiveRegistry::shared());
    registerGraphPaneKinds(kinds_.registry());
    registerDataGraphLinkWiring(LinkWiring::shared());
    paneEnvironment = testPaneEnvironment(&context());
  }
  // The properties window may still represent one of the managers, so its controller goes first
  // and the managers after it. The events left over are then handled before the next test starts.
  void TearDown() override {
    DataGraphObjectPropertiesWindowController::setApplicationController(nullptr);
    managers_.clear();
    QApplication::processEvents();
  }

  // Shows the content in a pane of 500 x 300 and keeps its manager in managers_, so the returned
  // reference holds until TearDown. Events are processed between showing and drawing so that the
  // graph is drawn at the size the layout gave it. The series are shared with the caller, whose
  // own pointers can be used to select and check them.
  DataGraph_Display& show(DataGraphObjectsContainer::Content content) {
    auto manager = makeManager<DataGraph_DisplayManager>(
        paneEnvironment, std::make_shared<DataGraphObjectsContainer>(std::move(content)));
    managers_.push_back(manager);
    DataGraph_Display& pane = *manager->dataGraphDisplay();
    pane.resize(500, 300);
    pane.show();
    QApplication::processEvents();
    manager->drawGraph();
    return pane;
  }
  // The result only points at the source and the data, so both must outlive the call it is passed
  // to. A null source stands for a drag that comes from no group pane.
  static DragInfo dragFrom(DisplayPane_DisplayManager* source, const QMimeData& data) {
    return DragInfo{.sourceManager = source, .sourcePane = nullptr, .mimeData = &data, .sourceOperationMask = DragOperation::copy,
                    .location = {}, .destinationWindow = nullptr};
  }
  // Dereferences the controller without a check, so call it only after newGraph() or
  // displayGraphProperties() has opened the window in the same test; TearDown sets the controller
  // back to null.
  static DataGraphObjectPropertiesWindowController& properties() { return *DataGraphObjectPropertiesWindowController::applicationController(); }

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // Declared before managers_ and therefore destroyed after it: the pane kinds outlast the panes
  // made from them.
  ScopedPaneKinds kinds_;
  std::vector<std::shared_ptr<DataGraph_DisplayManager>> managers_;
};

TEST_F(DataGraphActions, ANewGraphCrossesTheRangeAndOpensInTheWindow) {
  DataGraph_Display& pane = show({});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  // Round ranges make the expected points easy to work out; the new graph is placed by the range
  // displayed, not by data, as there is none yet.
  manager.drawGraphFromXToXFromYToY(0, 100, 0, 10);
  pane.actions().newGraph();
  ASSERT_EQ(manager.container()->content().size(), 1u);
  const std::shared_ptr<DataGraphObject> made = manager.container()->content().front();
  ASSERT_EQ(made->points().size(), 2u);
  // The new line runs from a tenth to nine tenths of each range: 0 + 0.1 x 100 = 10 and 0.9 x 100
  // = 90 across, 1 and 9 upwards on the range 0 to 10.
  EXPECT_EQ(made->points()[0], (XYPoint{10, 1}));
  EXPECT_EQ(made->points()[1], (XYPoint{90, 9}));
  EXPECT_EQ(made->pointStyle(), 3u);
  EXPECT_TRUE(made->connected());
  EXPECT_EQ(manager.selectedGraphObject(), made);
  ASSERT_NE(DataGraphObjectPropertiesWindowController::applicationController(), nullptr);
  EXPECT_TRUE(properties().window()->isVisible());
  // Qt::Tool is made of several bits, some of them shared with other window types, so the masked
  // flags are compared with the whole value and not just tested for being non-zero.
  EXPECT_EQ(properties().window()->windowFlags() & Qt::Tool, Qt::Tool);
  EXPECT_EQ(properties().dataPoints().size(), 2u) << "the window shows the new graph's points";
}

TEST_F(DataGraphActions, CutHideShowAndTheirValidation) {
  auto first = line({{0, 0}, {1, 1}}), second = line({{0, 1}, {1, 0}});
  DataGraph_Display& pane = show({first, second});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  // With nothing selected, the two actions that work on a selected graph are refused, while a new
  // graph needs no selection.
  EXPECT_FALSE(pane.validateAction(DataGraph_Display::deleteSelectedGraphSelector));
  EXPECT_FALSE(pane.validateAction(DataGraph_Display::labelSelectedPeaksSelector));
  EXPECT_TRUE(pane.validateAction(DataGraph_Display::newGraphSelector));

  manager.setSelectedGraphObject(first);
  EXPECT_TRUE(pane.validateAction(DataGraph_Display::deleteSelectedGraphSelector));
  // Hiding also drops the selection, which is why the second call below finds nothing to hide and
  // leaves the first graph as it was.
  pane.actions().hideSelectedGraph();
  EXPECT_TRUE(first->isHidden());
  EXPECT_EQ(manager.selectedGraphObject(), nullptr);
  pane.actions().hideSelectedGraph();  // nothing selected: only a redraw
  pane.actions().showAllGraphs();
  EXPECT_FALSE(first->isHidden());

  manager.setSelectedGraphObject(second);
  // Sent by selector, unlike the direct calls above, so this also covers the way from the selector
  // to the pane's cut action.
  pane.performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_EQ(manager.container()->content(), (DataGraphObjectsContainer::Content{first})) << "cut takes the selected graph";
  // The title line is the closed triangle and a space, followed by the text; an empty text leaves
  // just those two characters.
  EXPECT_EQ(DataGraphRules::titleLineText(""), "\u25b8 ") << "an untitled content";
}

TEST_F(DataGraphActions, ThePropertiesWindowFollowsTheActiveGraphPane) {
  DataGraph_Display& one = show({line({{0, 0}, {1, 1}})});
  DataGraph_Display& two = show({line({{0, 0}, {2, 2}})});
  // The background colour is what tells the window which pane is active, so the test switches
  // panes by setting colours and needs no mouse or focus.
  one.setBackgroundColor(activeBackgroundColor());
  one.actions().displayGraphProperties();
  EXPECT_EQ(properties().representedObject(), &one.dataGraphManager());
  // The old pane is made inactive before the new one becomes active, so that two panes don't have
  // the active colour at once.
  one.setBackgroundColor(inactiveBackgroundColor());
  two.setBackgroundColor(activeBackgroundColor());
  EXPECT_EQ(properties().representedObject(), &two.dataGraphManager());
  two.setBackgroundColor(inactiveBackgroundColor());  // a pane of another kind became active
  EXPECT_EQ(properties().representedObject(), nullptr);
}

TEST_F(DataGraphActions, TheLegendTakesNewTextsAndTheBackground) {
  DataGraph_Display& pane = show({line({{0, 0}, {1, 1}})});
  ExtensibleText first;
  first.setShortString("Info");
  first.setLongString("Chromatograms:\r\t1 : run A");
  pane.dataGraphManager().setLegend(first);
  ASSERT_NE(pane.legend().field(), nullptr);
  pane.legend().field()->toggleStringValue();  // opened by the user
  // Only the long string differs. The short one stays "Info", so the new legend has to be
  // recognised by its long text.
  ExtensibleText second = first;
  second.setLongString("Chromatograms:\r\t1 : run B");
  pane.dataGraphManager().setLegend(second);
  EXPECT_EQ(pane.legend().field()->longString(), QStringLiteral("Chromatograms:\r\t1 : run B"));
  // The field was open when the second legend arrived; the closed triangle at the start of its
  // text shows that a new text resets that state.
  EXPECT_TRUE(pane.legend().field()->text().startsWith(QString::fromUtf8("\u25b8"))) << "shown closed again";
  pane.setBackgroundColor(activeBackgroundColor());
  EXPECT_EQ(pane.legend().field()->palette().color(QPalette::Window), activeBackgroundColor());
}

TEST_F(DataGraphActions, AnIonGroupBecomesAScatterSortedByMz) {
  DataGraph_Display& pane = show({line({{0, 0}, {1, 1}})});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  IonGroup* group = insert<IonGroup>("IonGroup");
  ASSERT_NE(group, nullptr);
  // Added out of order on purpose. Sorted by m/z, the points become (400.2, 12), (550.0, 20),
  // (700.5, 30), with m/z as x and the time as y.
  for (const auto& [mz, time] : std::vector<std::pair<double, double>>{{700.5, 30}, {400.2, 12}, {550.0, 20}})
    group->addIon(std::make_shared<ChromatographicIon>(mz, 2, time));
  auto source = makeManager<FakeGroup_DisplayManager>(paneEnvironment);
  // The drop finds the ion group through the source pane's represented object; the linkage type on
  // the pasteboard has no bytes.
  source->setRepresentedObject(RepresentedObject{.storedObject = group});
  // Offering a protein type as well: the ion group is preferred.
  const auto data = offering({{"ProteinObjects", QByteArray("x")}, {"IonGroupLinkage", {}}});
  EXPECT_EQ(pane.drops().draggingEntered(dragFrom(source.get(), *data)), DragOperation::copy);
  ASSERT_TRUE(pane.performDragOperation(dragFrom(source.get(), *data)));
  ASSERT_EQ(manager.container()->content().size(), 1u) << "the graphs before are replaced";
  const std::shared_ptr<DataGraphObject> scatter = manager.container()->content().front();
  ASSERT_EQ(scatter->points().size(), 3u);
  EXPECT_EQ(scatter->points()[0], (XYPoint{400.2, 12}));
  EXPECT_EQ(scatter->points()[2], (XYPoint{700.5, 30}));
  EXPECT_FALSE(scatter->connected());
  EXPECT_EQ(manager.xAxisLabel(), "m/z");
  EXPECT_EQ(manager.yAxisLabel(), "Retention Time [min]");

  IonGroup* empty = insert<IonGroup>("IonGroup");
  // The same mime data serves again because the group is asked of the source at each drop. A group
  // without ions gives an empty graph and still counts as a success, unlike the normalisation
  // group without curves in the next test.
  source->setRepresentedObject(RepresentedObject{.storedObject = empty});
  EXPECT_TRUE(pane.performDragOperation(dragFrom(source.get(), *data))) << "an empty group still drops";
  EXPECT_TRUE(manager.container()->content().empty());
}

TEST_F(DataGraphActions, NormalisationCurvesWriteEditsBackAndAlignmentsShow) {
  DataGraph_Display& pane = show({line({{0, 0}, {1, 1}})});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  auto source = makeManager<FakeGroup_DisplayManager>(paneEnvironment);
  const auto norm = offering({{"NormIonGroup", {}}});
  // The source has no curves yet. The pane is emptied before they are asked for, so a failed drop
  // of this kind loses the graphs shown, whereas a failed protein drop keeps them.
  EXPECT_FALSE(pane.performDragOperation(dragFrom(source.get(), *norm))) << "a group without curves";
  EXPECT_TRUE(manager.container()->content().empty()) << "emptied before failing";

  auto curve = line({{10, 1.0}, {20, 1.2}});
  // This link info names the chromatogram the curve belongs to, and the same URI comes back in
  // writeNormalizationFactors(). The second curve is given none.
  curve->setLinkInfo({{chromatogramURIStringKey, "x-store://run/1"}});
  source->curves = {curve, line({{10, 2}, {20, 2}})};
  ASSERT_TRUE(pane.performDragOperation(dragFrom(source.get(), *norm)));
  EXPECT_EQ(manager.container()->content().size(), 2u);
  EXPECT_EQ(manager.yAxisLabel(), "Normalization Factor");
  EXPECT_EQ(manager.contentInfo(), "excluding the Total Ion Count Normalization");
  // Two curves were dropped, but the panes are joined by a single link.
  ASSERT_EQ(manager.viewLinks().size(), 1u);
  // The edit is made on the shared curve itself, with no call to the pane or the source. It still
  // reaches the source as one write of the curve's new points, the first now (10, 1.1) where it
  // was (10, 1.0).
  curve->setDataPoints(std::make_shared<const std::vector<XYPoint>>(std::vector<XYPoint>{{10, 1.1}, {20, 1.2}}));
  ASSERT_EQ(source->written.size(), 1u) << "an edited curve writes its factors back";
  EXPECT_EQ(source->written[0].first, "x-store://run/1");
  EXPECT_EQ(source->written[0].second[0], (XYPoint{10, 1.1}));

  source->alignments = {line({{0, 0}, {10, 11}})};
  // The temporary mime data lives until the end of the full statement, which is long enough for a
  // DragInfo that merely points at it.
  ASSERT_TRUE(pane.performDragOperation(dragFrom(source.get(), *offering({{"ChromatogramGroupLinkage", {}}}))));
  // Compares pointers, so this holds only if the pane shows the source's own objects and the
  // normalisation curves are gone.
  EXPECT_EQ(manager.container()->content(), source->alignments);
  EXPECT_EQ(manager.xAxisLabel(), "Reference Chromatogram Time");
  EXPECT_FALSE(pane.performDragOperation(dragFrom(source.get(), *offering({{"SpectrumLinkage", {}}})))) << "not a type of the pane";
  EXPECT_EQ(pane.drops().draggingEntered(dragFrom(source.get(), *offering({{"SpectrumLinkage", {}}}))), DragOperation::none);
}

TEST_F(DataGraphActions, ProteinItemsWithoutAProteinOrGraphsAreSkipped) {
  // A graph already shown makes it visible whether a failing drop empties the pane.
  auto kept = line({{0, 0}, {1, 1}});
  DataGraph_Display& pane = show({kept});
  IonGroup* notAProtein = insert<IonGroup>("IonGroup");
  Protein* withoutQuantities = insert<Protein>("Protein");
  ASSERT_TRUE(context().save().has_value());
  std::vector<PasteboardItems::PromisedItem> items;
  // Four items, each unusable for another reason: bytes that are no archive, no bytes, a reference
  // to an object that is not a protein, and a protein without quantities. The lambdas are called
  // on the spot and copy each reference into a QByteArray, because the Data it is read from ends
  // with the lambda. The promise captures its bytes by value for the same reason: it outlives the
  // loop.
  for (const QByteArray& bytes : {QByteArray("not an archive"), QByteArray(), [&] {
         const Data reference = StoredObjectPasteboard::archivedObjectReference(*notAProtein);
         return QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size()));
       }(), [&] {
         const Data reference = StoredObjectPasteboard::archivedObjectReference(*withoutQuantities);
         return QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size()));
       }()})
    items.push_back({{pasteboardType("ProteinObjects"), [bytes] { return bytes; }}});
  const std::unique_ptr<QMimeData> data = PasteboardItems::promisedMimeData(std::move(items));
  // No source pane is given, since proteins are read from the items' own bytes. With all four
  // skipped, nothing is left to show and the drop reports failure.
  EXPECT_FALSE(pane.performDragOperation(dragFrom(nullptr, *data)));
  EXPECT_EQ(pane.dataGraphManager().container()->content(), (DataGraphObjectsContainer::Content{kept})) << "the graphs stay";
}

TEST_F(DataGraphActions, TheWindowEditsTheSymbolAndThePointsWithUndo) {
  // The points are out of order, and each y is ten times its x, so a row whose values were mixed
  // up while sorting would show.
  auto edited = line({{3, 30}, {1, 10}, {2, 20}, {5, 50}, {4, 40}});
  auto other = line({{0, 0}, {1, 1}});
  DataGraph_Display& pane = show({edited, other});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  // Selected before the window opens, so that the window loads this series and not the other.
  manager.setSelectedGraphObject(edited);
  pane.actions().displayGraphProperties();
  DataGraphObjectPropertiesWindowController& window = properties();
  std::vector<double> xs;
  for (const DataPoint& point : window.dataPoints()) xs.push_back(point.xValue());
  EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4, 5})) << "ascending x";
  QComboBox* symbols = window.contentView()->pointStyleSelector();
  EXPECT_EQ(symbols->count(), 9);
  EXPECT_EQ(symbols->currentText(), QStringLiteral("  Point"));
  // The entries begin with two spaces and findText() matches the whole text by default, so the
  // spaces must be given here too.
  window.pointStyleChosen(symbols->findText(QStringLiteral("  Square")));
  EXPECT_EQ(edited->pointStyle(), 8u);

  // The y column copied, then pasted onto the x column of the first three rows only.
  window.copyObjectValuesInColumns({1});
  const std::optional<QByteArray> text = PasteboardItems(QGuiApplication::clipboard()->mimeData()).firstOfType(pasteboardType(plainTextPasteboardName));
  ASSERT_TRUE(text.has_value());
  // The values come in the order of the window's rows, 10 to 50 by ascending x, and not in the
  // order the series was made with. Each stands on a line ended by a carriage return, between
  // braces.
  EXPECT_EQ(text->toStdString(), "{\r10.0\r20.0\r30.0\r40.0\r50.0\r}");
  // Rows 0 to 2 change x from 1, 2, 3 to 7, 8, 9 and keep their y; the last two rows stay. That
  // gives (7, 10), (8, 20), (9, 30), (4, 40), (5, 50), which sorted by x begins with (4, 40) and
  // ends with (9, 30).
  window.replaceObjectValuesAtColumnIndexesByValuesFromPasteboard({0}, {std::vector<double>{7, 8, 9}});
  EXPECT_EQ(edited->points().front(), (XYPoint{4, 40})) << "written back in ascending x";
  EXPECT_EQ(edited->points().back(), (XYPoint{9, 30}));
  // One undo takes back the whole paste, all three rows of it.
  window.undoPointChange();
  EXPECT_EQ(edited->points().front(), (XYPoint{1, 10}));

  // Seven values into five points: the rest is ignored.
  window.replaceObjectValuesAtColumnIndexesByValuesFromPasteboard({1}, {std::vector<double>{1, 2, 3, 4, 5, 6, 7}});
  EXPECT_EQ(edited->points().size(), 5u);
  EXPECT_EQ(edited->points().back(), (XYPoint{5, 5}));

  // A cell edit and its undo; NaN is refused.
  EXPECT_TRUE(window.editCell(0, 1, QStringLiteral("99")));
  EXPECT_EQ(edited->points().front().y, 99.0);
  EXPECT_FALSE(window.editCell(0, 1, QStringLiteral("nan")));
  EXPECT_EQ(edited->points().front().y, 99.0);
  // The refused NaN left no step in the history, so a single undo goes back past 99 to the 1
  // pasted before.
  window.undoPointChange();
  EXPECT_EQ(edited->points().front().y, 1.0);

  // Cut two rows: two items of one line each, both points gone, one undo brings them back.
  window.removeObjectsInRows({0, 1});
  EXPECT_EQ(PasteboardItems(QGuiApplication::clipboard()->mimeData()).count(), 2u);
  EXPECT_EQ(edited->points().size(), 3u);
  window.undoPointChange();
  EXPECT_EQ(edited->points().size(), 5u);

  // Loading another series empties the history: an undo edits nothing of it.
  window.editCell(0, 1, QStringLiteral("77"));  // the re-added rows follow the others: row 0 is x = 3
  // Selecting another series makes the open window load it. The history has to go with the old
  // series, or the next undo would apply an old step while the other points are shown.
  manager.setSelectedGraphObject(other);
  EXPECT_FALSE(window.pointEditingUndoManager().canUndo());
  window.undoPointChange();
  EXPECT_EQ(other->points().front(), (XYPoint{0, 0}));
  // The rows began with x = 3, but the series itself is kept in ascending x, so the edited point
  // is at index 2. Its 77 also shows that the undo above changed nothing here.
  EXPECT_EQ(edited->points()[2], (XYPoint{3, 77}));
}

TEST_F(DataGraphActions, TheChooserShowsOneChainAndClosingShowsAll) {
  auto first = line({{0, 0}, {1, 1}}), next = line({{1, 1}, {2, 0}}), apart = line({{0, 1}, {2, 1}});
  // A chain is linked in both directions, so it can be followed from either of its members.
  first->setNextObject(next);
  next->setFormerObject(first);
  DataGraph_Display& pane = show({first, next, apart});
  DataGraph_DisplayManager& manager = pane.dataGraphManager();
  // The later member is selected, so showing the whole chain means following it back to the first.
  manager.setSelectedGraphObject(next);
  pane.actions().displayGraphProperties();
  properties().activeGraphSelected(false);
  EXPECT_FALSE(first->isHidden());
  EXPECT_FALSE(next->isHidden());
  EXPECT_TRUE(apart->isHidden());
  manager.setSelectedGraphObject(apart);
  // The argument stands for the Option key. Without it the graphs outside the chain are hidden;
  // with it they are left alone, so the first graph stays visible beside this one.
  properties().activeGraphSelected(true);
  EXPECT_FALSE(apart->isHidden()) << "with Option only the selected graph is shown again";
  EXPECT_FALSE(first->isHidden());

  // Shows only the selected graph's chain again, which hides the other two and gives the closing
  // below something to bring back.
  properties().activeGraphSelected(false);
  properties().window()->close();
  EXPECT_EQ(manager.selectedGraphObject(), nullptr);
  for (const auto& series : manager.container()->content()) EXPECT_FALSE(series->isHidden());
}

}  // namespace graphactions
}  // namespace tessivane::testing
