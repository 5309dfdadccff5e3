// The ion group pane over its saved group: its columns and cells, the clipboard both ways, label
// drops, links refused and taken, unlinking, the charge state determination's end, the archive, and
// what scripts and empty tables get.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>

#include <chrono>
#include <cmath>
#include <limits>

#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ValueCodec.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ions/IonQuantification.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/IonGroupWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Its present drops what it is given, so operations that report progress in these tests bring up
// no window. SetUp installs it through the progress window factory, which makes a new one at each
// call.
class QuietProgress final : public ProgressManager {
public:
  void present(const ProgressUpdate&, const ProgressState&) override {}
};

// A quantification that quantifies nothing.
class EmptyQuantification final : public IonQuantification {
public:
  // Reports 0 quantified ions and has an empty main, so queueing it exercises what the pane does
  // around a quantification and not the calculation. The request is handed on to the base class.
  explicit EmptyQuantification(IonQuantificationRequest request) : IonQuantification(std::move(request)) {}
  std::int64_t numberOfQuantifiedIons() const override { return 0; }

protected:
  void main() override {}
};

// Export actions that note the ion groups asked for.
class NotedExports final : public ExportActions {
public:
  void exportChromatogramInMZMLFormat(Chromatogram*) override {}
  void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult*) override {}
  void exportIonGroupInTextFormat(IonGroup* group) override { groups.push_back(group); }
  void exportSpectrumInTextFormat(SpectrumSingle*) override {}
  std::vector<IonGroup*> groups;
};

// The fixture shows the saved group in SetUp and takes over two outlets of the pane: text exports
// are noted in exports, and operations the pane wants started are kept in started and
// completionOfStarted. Nothing kept there runs by itself; a test that wants the work done adds
// both to the main queue.
class IonGroupPaneTest : public IonGroupWorld {
protected:
  void SetUp() override {
    // The base has to set up first, since context() supplies the process services. The quiet
    // factory is then in place before showGroup puts up the pane.
    IonGroupWorld::SetUp();
    setProgressWindowFactory(*ProcessServices::of(context()), [] { return std::make_shared<QuietProgress>(); });
    showGroup();
  }
  void TearDown() override {
    // Sheets are closed while their window still exists, and the operations a test left behind are
    // released before the base takes down the world they were made in.
    closeSheets();
    setProgressWindowFactory(*ProcessServices::of(context()), nullptr);
    started.reset();
    completionOfStarted.reset();
    IonGroupWorld::TearDown();
  }
  ExportActions* exportActions() override { return &exports; }
  PaneEnvironment::OperationStarter operationStarter() override {
    // A later start replaces the pair kept from an earlier one. The starter captures the fixture,
    // so it must not be called after the fixture is gone.
    return [this](std::shared_ptr<Operation> operation, std::shared_ptr<Operation> completion) {
      started = std::move(operation);
      completionOfStarted = std::move(completion);
    };
  }
  // The queue for no window holds the sheets that belong to the whole application; paneSheet looks
  // at the queue of the test window instead.
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  QDialog* paneSheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  static QString messageOf(QDialog* sheet) {
    // With no sheet, or one that is not an Alert, the cast gives null and the text is empty, so a
    // comparison with an expected message fails without a crash.
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->messageText() : QString();
  }
  void closeSheets() {
    // The current sheet is asked for anew in each round because ending one may leave another
    // current. The limit of ten keeps a sheet that will not close from hanging the test.
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(Alert::firstButtonReturn);
    for (int guard = 0; guard < 10 && paneSheet() != nullptr; ++guard) paneSheet()->done(Alert::firstButtonReturn);
    QApplication::processEvents();
  }
  void runMainQueue() {
    bool idle = false;
    // The flag turns true once the queue has nothing else to do; ten seconds without that fail the
    // expectation. Qt's events are handled afterwards, so window updates caused by the queued work
    // are done before the test looks.
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
    QApplication::processEvents();
  }
  std::vector<std::string> columns() { return pane->columnIdentifiersInOrder(); }
  static std::unique_ptr<QMimeData> columnValuesData(const std::vector<std::vector<double>>& columnsOfValues) {
    std::vector<PasteboardItems::PromisedItem> items;
    for (const std::vector<double>& values : columnsOfValues) {
      const Data archive = columnValuesArchive(values);
      // The QByteArray copies the archive's bytes and the closure below holds that copy. The
      // promise is fulfilled later, when the archive of this round no longer exists.
      const QByteArray bytes(reinterpret_cast<const char*>(archive.data()), static_cast<qsizetype>(archive.size()));
      // Each inner vector becomes an item of its own, so the position of an item tells paste which
      // column its values are for.
      items.push_back({{pasteboardType(columnValuesPasteboardName), [bytes] { return bytes; }}});
    }
    return PasteboardItems::promisedMimeData(std::move(items));
  }
  std::vector<double> mzOfRows() {
    std::vector<double> values;
    // The values come in the order the table shows, so the result reveals sorting as well as
    // edits.
    for (std::size_t row = 0; row < pane->numberOfRowsInTableView(); ++row) values.push_back(pane->ionAtRow(row)->mz());
    return values;
  }

  std::shared_ptr<Operation> started;
  std::shared_ptr<Operation> completionOfStarted;
  NotedExports exports;
};

TEST_F(IonGroupPaneTest, ShowsQuantityColumnsOfBothRunsAndTheChargeColumnThird) {
  // The 3 in the title is the number of ions, and Run 1 is the run the group is linked to.
  EXPECT_EQ(display().findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Ion Group (3)  (Run 1)"));
  const std::vector<std::string> shown = columns();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "mz");
  EXPECT_EQ(shown[1], "retentionTime");
  EXPECT_EQ(shown[2], "chargeState");
  EXPECT_EQ(shown[3], "sequence");
  // The places of the two runs' columns are not fixed relative to each other, so either order
  // after the four fixed places passes.
  EXPECT_TRUE((shown[4] == uriOfObject(*run) && shown[5] == uriOfObject(*run2)) ||
              (shown[5] == uriOfObject(*run) && shown[4] == uriOfObject(*run2)));
  ArrayControllerModel& model = *display().tableModel();
  EXPECT_EQ(model.headerData(columnOf("chargeState"), Qt::Horizontal, Qt::DisplayRole).toString(), "Charge State (Run 1)");
  // The stored 1234 is shown with a space between the thousands and one decimal.
  EXPECT_EQ(cellText(rowOf(*first), uriOfObject(*run)), QStringLiteral("1 234.0"));
  EXPECT_EQ(cellText(rowOf(*third), uriOfObject(*run)), QStringLiteral("0.0")) << "no quantity shows 0";
  EXPECT_EQ(cellText(rowOf(*third), "chargeState"), QStringLiteral("-"));
  EXPECT_EQ(cellText(rowOf(*first), "chargeState"), QStringLiteral("2"));
  // Rows by retention time: the ion at 1.2 minutes last.
  EXPECT_EQ(rowOf(*third), 2u);

  // Colours: blue for 0 and above, red for a negative quantity.
  storeQuantity(*second, *run, -3.2);
  const QModelIndex negative = model.index(static_cast<int>(rowOf(*second)), columnOf(uriOfObject(*run)));
  const QModelIndex zero = model.index(static_cast<int>(rowOf(*third)), columnOf(uriOfObject(*run)));
  // The test asks for a strong red or blue component and not an exact shade, so a small change of
  // the palette does not break it.
  EXPECT_GT(model.data(negative, Qt::ForegroundRole).value<QColor>().red(), 150);
  EXPECT_GT(model.data(zero, Qt::ForegroundRole).value<QColor>().blue(), 150);

  // Adding a column twice keeps one; a second determination retitles the one charge column.
  pane->addIonTableColumnForChromatogram(run);
  pane->quantities().addIonTableColumnForChargeStateFromChromatogram(run2);
  EXPECT_EQ(columns().size(), 6u);
  EXPECT_EQ(model.headerData(columnOf("chargeState"), Qt::Horizontal, Qt::DisplayRole).toString(), "Charge State (Run 2)");

  // Another group: the dynamic columns go, the fixed ones stay.
  auto* other = context().insertNewObject<IonGroup>("IonGroup").value_or(nullptr);
  // Changing the group also moves the back reference: the former group loses its display manager
  // and the new one gets this pane.
  pane->setIonGroup(other);
  EXPECT_EQ(columns(), (std::vector<std::string>{"mz", "retentionTime", "sequence"}));
  EXPECT_EQ(group->displayManager(), nullptr);
  EXPECT_EQ(other->displayManager(), pane.get());
}

// A click on a column's header sorts the ions by its values: a quantity column descending first, an
// ion without a quantity counting as the least; a second click turns the order.
TEST_F(IonGroupPaneTest, AClickOnAHeaderSortsTheIonsByTheColumnsValues) {
  window->show();
  // The clicks below are aimed at positions in the header, so the window must be on screen and
  // laid out first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The quantities for the run are now 1234 for the ion at m/z 401.0, 5000 for the one at 450.5
  // and none for the one at 520.0. Descending order therefore gives 450.5, 401.0, 520.0.
  storeQuantity(*second, *run, 5000.0);
  QHeaderView& header = *display().ionTable()->horizontalHeader();
  const auto clickHeaderOf = [&header, this](const std::string& column) {
    const int section = columnOf(column);
    // The middle of the section is hit because a press near its edge would start a resize in a
    // QHeaderView. The viewport position takes horizontal scrolling into account.
    const QPoint place(header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, place);
  };
  clickHeaderOf(uriOfObject(*run));
  EXPECT_EQ(mzOfRows(), (std::vector<double>{450.5, 401.0, 520.0}));
  clickHeaderOf(uriOfObject(*run));
  EXPECT_EQ(mzOfRows(), (std::vector<double>{520.0, 401.0, 450.5}));
  // Unlike a quantity column, m/z starts ascending, and the click drops the sort by quantity that
  // was in force.
  clickHeaderOf("mz");
  EXPECT_EQ(mzOfRows(), (std::vector<double>{401.0, 450.5, 520.0}));
  clickHeaderOf("mz");
  EXPECT_EQ(mzOfRows(), (std::vector<double>{520.0, 450.5, 401.0}));
}

TEST_F(IonGroupPaneTest, CopiedColumnsTravelAsValuesAndText) {
  display().selectColumns({"mz", uriOfObject(*run)});
  ASSERT_EQ(display().selectedColumnsInTableOrder(), (std::vector<std::string>{"mz", uriOfObject(*run)}));
  // With whole columns selected and no rows, copy works by column; the items below depend on that.
  ASSERT_TRUE(display().selectedRows().empty());
  display().copy();
  const PasteboardItems items(QGuiApplication::clipboard()->mimeData());
  // There is one item for each selected column, in table order: item 0 holds m/z and item 1 the
  // quantities. Each item carries both a text and an archive of the same values.
  ASSERT_EQ(items.count(), 2u);
  const std::vector<QByteArray> texts = items.allOfType(pasteboardType("public.utf8-plain-text"));
  ASSERT_EQ(texts.size(), 2u);
  const std::string text = texts[0].toStdString();
  // The text is a brace, the values and a closing brace, separated by carriage returns. Two orders
  // pass since only the place of the ion at 520.0, the last, is certain here.
  EXPECT_TRUE(text == "{\r401.0\r450.5\r520.0\r}" || text == "{\r450.5\r401.0\r520.0\r}") << text;
  const std::vector<QByteArray> archives = items.allOfType(pasteboardType(columnValuesPasteboardName));
  ASSERT_EQ(archives.size(), 2u);
  // The span only views the bytes, so the archives vector must stay alive during the decoding.
  const auto quantities = columnValuesFromData(std::span(reinterpret_cast<const std::uint8_t*>(archives[1].constData()),
                                                         static_cast<std::size_t>(archives[1].size())));
  ASSERT_TRUE(quantities.has_value());
  // Values are indexed by table row. An ion without a quantity travels as 0.0 and is not left out,
  // which keeps the later values aligned with their rows.
  EXPECT_EQ((*quantities)[rowOf(*first)], 1234.0);
  EXPECT_EQ((*quantities)[rowOf(*third)], 0.0);
}

TEST_F(IonGroupPaneTest, PastedValuesGoToTheRowsOfSelectedMzAndTimeColumnsAndAreSaved) {
  const std::vector<double> before = mzOfRows();
  // Five values into three rows: three change; the surplus is ignored.
  display().selectColumns({"mz"});
  // Value i goes to row i: 1234.5, 2 and 3 land in the rows from top to bottom, while 4 and 5 find
  // no row.
  display().paste(columnValuesData({{1234.5, 2.0, 3.0, 4.0, 5.0}}).get());
  EXPECT_EQ(mzOfRows(), (std::vector<double>{1234.5, 2.0, 3.0}));
  // Two values change only the first two rows.
  display().paste(columnValuesData({{7.0, 8.0}}).get());
  EXPECT_EQ(mzOfRows(), (std::vector<double>{7.0, 8.0, 3.0}));
  // Selected in table order retention time, a quantity column, m/z: only the times change.
  display().selectColumns({"mz", "retentionTime", uriOfObject(*run)});
  // Lists pair with the selected columns by their place in the table, whatever the order of the
  // selection call. So 11, 12, 13 become the m/z values and the ones become the times; the nines
  // meet the quantity column.
  display().paste(columnValuesData({{11.0, 12.0, 13.0}, {1.0, 1.0, 1.0}, {9.0, 9.0, 9.0}}).get());
  EXPECT_EQ(mzOfRows(), (std::vector<double>{11.0, 12.0, 13.0})) << "m/z is the first column in table order";
  EXPECT_EQ(pane->ionAtRow(0)->retentionTime(), 1.0);
  // No selected column changes nothing.
  display().selectColumns({});
  display().paste(columnValuesData({{99.0}}).get());
  EXPECT_EQ(pane->ionAtRow(0)->mz(), 11.0);

  // The edits in place reach the store.
  ASSERT_TRUE(context().save().has_value());
  // A new context over the same store holds none of the edited objects, so what it reads must come
  // from the store and not from memory.
  ManagedObjectContext fresh;
  fresh.setPersistentStoreCoordinator(context().sharedPersistentStoreCoordinator());
  Expected<ManagedObject*> reread = fresh.existingObjectWithID(group->objectID());
  ASSERT_TRUE(reread.has_value());
  auto* stored = dynamic_cast<IonGroup*>(*reread);
  ASSERT_NE(stored, nullptr);
  std::vector<double> storedMz;
  for (const auto& ion : stored->ionSet()) storedMz.push_back(ion->mz());
  // The set of ions has no row order, so the values are sorted before the comparison.
  std::sort(storedMz.begin(), storedMz.end());
  EXPECT_EQ(storedMz, (std::vector<double>{11.0, 12.0, 13.0}));
  EXPECT_NE(before, mzOfRows());
}

TEST_F(IonGroupPaneTest, PastedTextLinesBecomeIonsAndStayOnTheClipboardOneItemALine) {
  auto text = std::make_unique<QMimeData>();
  // The text mixes three line ends, CR LF, LF and CR, and yields five lines. Two of them become
  // ions, which takes the table from 3 rows to 5.
  text->setText(QStringLiteral("401.2\t20.5\t2\r\n402,5\t21\n\"403\"\t\t\rletters\r\u00b5\t1\t1\r"));
  display().paste(text.get());
  // Two lines name an m/z; the quoted one, the letters and the non-ASCII line do not.
  EXPECT_EQ(pane->numberOfRowsInTableView(), 5u);
  // The text was handed straight to paste and was not on the clipboard before, so these items were
  // put there by paste. There is one for each of the five lines, including the three that made no
  // ion.
  const PasteboardItems kept(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(kept.count(), 5u);
  bool found = false;
  for (std::size_t row = 0; row < pane->numberOfRowsInTableView(); ++row)
    if (pane->ionAtRow(row)->mz() == 402.5 && pane->ionAtRow(row)->retentionTime() == 21.0) found = true;
  EXPECT_TRUE(found) << "a decimal comma reads as a point";

  auto three = std::make_unique<QMimeData>();
  three->setText(QStringLiteral("500\t1\t1\r501\t2\t1\r502\t3\t1"));
  display().paste(three.get());
  EXPECT_EQ(pane->numberOfRowsInTableView(), 8u);
  EXPECT_EQ(PasteboardItems(QGuiApplication::clipboard()->mimeData()).count(), 3u);
  // Pasting what the previous paste left on the clipboard reads its items back as lines, so the
  // count goes from 8 to 11.
  display().paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(pane->numberOfRowsInTableView(), 11u) << "the three items of the clipboard are three ions";
  EXPECT_EQ(group->numberOfIons(), 11);

  // Removing two rows retitles the pane; adding makes an empty ion.
  pane->removeObjectsAtArrangedObjectIndexes({0, 1});
  EXPECT_EQ(display().findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Ion Group (9)  (Run 1)"));
  display().add();
  EXPECT_EQ(group->numberOfIons(), 10);
}

TEST_F(IonGroupPaneTest, TheAddButtonsEmptyRowTakesTheMzAndTimeTypedIntoIt) {
  window->show();
  window->activateWindow();
  // Typing goes to the widget with the keyboard focus, and there is one only while the window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  qobject_cast<QToolButton*>(findByTag(&display(), IonGroup_Display::addButtonTag))->click();
  ASSERT_EQ(group->numberOfIons(), 4);
  // The new row's place depends on the sort order, so it is found by the selection that the button
  // leaves on it.
  const std::size_t row = *pane->ionTableController().selectionIndexes().begin();
  // The ion itself is kept, not its row number, because a typed value can move it to another row.
  const std::shared_ptr<ChromatographicIon> added = pane->ionAtRow(row);
  ASSERT_EQ(added->mz(), 0.0) << "the empty row is selected";
  // The existing text is selected first so that the keys replace it. An assertion that fails in
  // here leaves only this lambda, not the test.
  const auto typeInto = [](QWidget* editor, const QString& text) {
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << "the cell is open for typing";
    qobject_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over from the event loop
  };
  // No click is needed for m/z: pressing the button has already opened that cell and given its
  // editor the focus.
  typeInto(QApplication::focusWidget(), QStringLiteral("445.12"));
  EXPECT_EQ(added->mz(), 445.12);

  // A double click opens the time; a text that is no number leaves it.
  RestorableTableView& table = *display().ionTable();
  // Looks the ion up again at each call, since its row may have changed after the last edit, and
  // gives an invalid index if the ion is no longer shown.
  const auto cellOf = [&](std::string_view column) {
    for (std::size_t each = 0; each < pane->ionTableController().count(); ++each)
      if (pane->ionAtRow(each) == added) return display().tableModel()->index(static_cast<int>(each), display().tableModel()->columnIndex(column));
    return QModelIndex();
  };
  // The order of the pairs matters: twenty must leave the time at its initial 0.0 before 20.5
  // changes it.
  for (const auto& [typed, expected] : {std::pair{QStringLiteral("twenty"), 0.0}, std::pair{QStringLiteral("20.5"), 20.5}}) {
    const QPoint at = table.visualRect(cellOf("retentionTime")).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    typeInto(QApplication::focusWidget(), typed);
    EXPECT_EQ(added->retentionTime(), expected) << typed.toStdString();
  }
  EXPECT_TRUE(context().hasChanges()) << "the typed values go to the store with the next save";
}

TEST_F(IonGroupPaneTest, ALabelWithFiniteMzAndTimeAddsAnIon) {
  // Builds the pasteboard form of a label: a dictionary naming the type of its data, with the m/z
  // and time nested under data, encoded as CBOR.
  const auto labelData = [](double mz, double time) {
    const Value label(Value::Dictionary{
        {"typeOfData", Value(pasteboardType("ChromatographicDataPointDictionary").toStdString())},
        {"data", Value(Value::Dictionary{{"mz", Value(mz)}, {"time", Value(time)}})}});
    const Data bytes = encodeCbor(label);
    auto data = std::make_unique<QMimeData>();
    data->setData(pasteboardType("Label"), QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return data;
  };
  const auto good = labelData(445.12, 20.5);
  DragInfo drop;
  // DragInfo takes a plain pointer, so the mime data must outlive the drop. The same holds for the
  // refused one below.
  drop.mimeData = good.get();
  drop.sourceOperationMask = DragOperation::copy;
  EXPECT_EQ(display().draggingEntered(drop), DragOperation::copy);
  EXPECT_TRUE(display().performDragOperation(drop));
  EXPECT_EQ(group->numberOfIons(), 4);
  bool found = false;
  for (const auto& ion : group->ionSet()) found = found || (ion->mz() == 445.12 && ion->retentionTime() == 20.5);
  EXPECT_TRUE(found);
  const auto bad = labelData(std::numeric_limits<double>::quiet_NaN(), 20.5);
  DragInfo refused;
  refused.mimeData = bad.get();
  refused.sourceOperationMask = DragOperation::copy;
  EXPECT_EQ(display().draggingEntered(refused), DragOperation::none);
  // performDragOperation checks the label itself and does not rely on the earlier answer of
  // draggingEntered, so a drop carried out despite the refusal adds nothing.
  EXPECT_FALSE(display().performDragOperation(refused));
  EXPECT_EQ(group->numberOfIons(), 4);
}

TEST_F(IonGroupPaneTest, ARefusedGroupLinkKeepsTheColumnsAndAnswersNo) {
  auto* elsewhere = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  ASSERT_TRUE(elsewhere->mutableChromatograms().insert(run2).has_value());
  ASSERT_TRUE(context().save().has_value());
  const std::vector<std::string> before = columns();
  // The refusal must come before the pane changes its columns, because the comparison below wants
  // the same list in the same order. Null groups and null runs are answered with no as well.
  EXPECT_FALSE(pane->linkToChromatogramGroup(elsewhere, true));
  EXPECT_EQ(columns(), before);
  EXPECT_FALSE(pane->linkToChromatogramGroup(nullptr, true));
  EXPECT_FALSE(pane->linkToChromatogram(nullptr, true));
  // A refusal may put up a sheet, which is ended here.
  closeSheets();
}

TEST_F(IonGroupPaneTest, ARelinkToAnotherRunLeavesOnlyItsColumnOnceQuantified) {
  // With a quantification that finishes without doing anything, the test can watch when the old
  // column goes and does not depend on calculated values.
  services().registry<RunOperationRegistry>().registerIonQuantifier(
      [](IonQuantificationRequest request) { return std::make_shared<EmptyQuantification>(std::move(request)); });
  // The group is detached from its chromatogram group and the second run's column is taken away,
  // so a column for that run seen later was added by the link.
  group->setChromatogramGroup(nullptr);
  pane->removeIonTableColumnForChromatogram(run2);
  ASSERT_TRUE(pane->linkToChromatogram(run2, false));
  // The columns are read at each call and not once, since the wait below polls this until the
  // former run's column has gone.
  const auto hasColumn = [this](const Chromatogram& of) {
    const std::vector<std::string> shown = columns();
    return std::find(shown.begin(), shown.end(), uriOfObject(of)) != shown.end();
  };
  EXPECT_TRUE(hasColumn(*run)) << "the former run's column stays until the quantification has run";
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return !hasColumn(*run); }, std::chrono::seconds(20)));
  // The column's going ends the wait, but work may still be queued; it is finished before the
  // final columns are counted.
  runMainQueue();
  const std::vector<std::string> shown = columns();
  // Counting, where a search would do for presence, also catches a column added twice, once by the
  // link and once by the finished quantification.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), uriOfObject(*run2)), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), uriOfObject(*run)), 0);
  // Takes the empty quantification out of the registry again.
  services().registry<RunOperationRegistry>().registerIonQuantifier(nullptr);
}

TEST_F(IonGroupPaneTest, UnlinkingTakesEveryQuantityAndColumnAndIsSaved) {
  display().performAction(IonGroup_Display::unlinkIonGroupSelector, nullptr);
  EXPECT_EQ(group->chromatogram(), nullptr);
  EXPECT_EQ(group->chromatogramGroup(), nullptr);
  EXPECT_TRUE(group->ionVolumeGroups().empty());
  // The test parses the identifiers and does not look for the two known runs, so a quantity column
  // of some other run would be noticed too.
  for (const std::string& identifier : columns()) EXPECT_FALSE(parseQuantityColumnIdentifier(identifier)) << identifier;
  // The test calls no save of its own, so a context without changes shows that the unlinking saved
  // itself.
  EXPECT_FALSE(context().hasChanges());
  EXPECT_FALSE(display().validateMenuItem(IonGroup_Display::unlinkIonGroupSelector));
}

TEST_F(IonGroupPaneTest, AChargeStateDeterminationEndsWithItsReport) {
  display().chargeStateDetermination();
  ASSERT_NE(started, nullptr);
  // The counter is busy as soon as the operation has been handed over, before it is queued, so the
  // application counts the work as under way from then on.
  EXPECT_FALSE(delegate.terminationActivityCounter().isIdle());
  ASSERT_TRUE(MainQueue::shared().addOperation(completionOfStarted).has_value());
  // Cancelling before queueing makes the outcome certain: the operation can never complete
  // normally, and the report must be the one for a cancellation.
  started->cancel();
  ASSERT_TRUE(MainQueue::shared().addOperation(started).has_value());
  runMainQueue();
  EXPECT_EQ(messageOf(paneSheet()), QStringLiteral("Charge state determination cancelled"));
  closeSheets();
  // The test lets go of both operations before it looks at the counter. Clearing started also lets
  // the next part show that no new operation was handed over.
  completionOfStarted.reset();
  started.reset();
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
  // Without a run the user is told why nothing starts.
  group->setChromatogram(nullptr);
  display().chargeStateDetermination();
  EXPECT_EQ(started, nullptr);
  // The message may hang on the test window or on the application, so whichever sheet is present
  // is read.
  EXPECT_EQ(messageOf(paneSheet() != nullptr ? paneSheet() : appModalSheet()),
            QStringLiteral("Could not determine charge states of the ions."));
}

TEST_F(IonGroupPaneTest, ArchiveNamesTheGroupAndAMissingOneIsNotRestored) {
  KeyedArchiver archiver;
  pane->encodeState(archiver);
  // The second manager shares the first one's environment, so the archived URI leads back to the
  // very same group object and comparing pointers is enough.
  auto copy = makeManager<IonGroup_DisplayManager>(paneEnvironment);
  // The bytes have a name of their own so that they live as long as the unarchiver reading them.
  const Data bytes = archiver.encodedData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(unarchiver.has_value());
  ASSERT_TRUE(copy->decodeState(*unarchiver).has_value());
  EXPECT_EQ(copy->ionGroup(), group);
  EXPECT_FALSE(copy->couldNotBeRestored());

  KeyedArchiver gone;
  gone.encodeUrl(IonGroup_DisplayManager::ionGroupURIKey, Url{"tessivane-store://00000000-0000-0000-0000-000000000000/IonGroup/p9"});
  auto lost = makeManager<IonGroup_DisplayManager>(paneEnvironment);
  const Data goneBytes = gone.encodedData();
  Expected<KeyedUnarchiver> lostArchive = KeyedUnarchiver::create(goneBytes);
  ASSERT_TRUE(lostArchive.has_value());
  // A URI without a group behind it is not a decoding error. decodeState succeeds, and the loss is
  // told by the null group and by couldNotBeRestored.
  ASSERT_TRUE(lost->decodeState(*lostArchive).has_value());
  EXPECT_EQ(lost->ionGroup(), nullptr);
  EXPECT_TRUE(lost->couldNotBeRestored());
}

TEST_F(IonGroupPaneTest, ScriptsAreToldWhyNothingIsShownAndEmptyTablesDoNothing) {
  // given is separate from ion to tell two mistakes apart: false means the script named nothing,
  // while true with a null ion means it named something that is no ion.
  struct Case {
    bool given;
    ChromatographicIon* ion;
    ManagedObject* chromatogram;
    std::string error;
  };
  auto* unlinked = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  unlinked->setChromatogramName("Elsewhere");
  const std::string lead = "No ion quantification spectrum could be displayed since ";
  for (const Case& c : {Case{false, nullptr, run, lead + "no ion has been indicated."},
                        Case{true, nullptr, run, lead + "the object whose quantity should be shown is not an ion."},
                        Case{true, first.get(), nullptr, lead + "no chromatogram has been indicated."},
                        Case{true, first.get(), unlinked,
                             lead + "the ion group is not linked to the chromatogram \"Elsewhere\". Link the ion group "
                                    "first to the chromatogram you want to display a quantity from."}}) {
    const IonGroup_Display::ScriptOutcome outcome = display().showIonQuantificationChromatogram(c.given, c.ion, c.chromatogram);
    EXPECT_EQ(outcome.shown, nullptr);
    EXPECT_EQ(outcome.error.value_or(""), c.error);
  }
  // An empty group's table: the chromatogram actions do nothing.
  auto* empty = context().insertNewObject<IonGroup>("IonGroup").value_or(nullptr);
  // The empty group gets a run, so the lack of rows, and not a missing link, is what stops the
  // actions below.
  empty->setChromatogram(run);
  pane->setIonGroup(empty);
  pane->quantities().displayMZChromatogram();
  // Row 0 does not exist in this table, so the actions that use the clicked cell have to cope with
  // an index past the end.
  pane->quantities().setClickedCell(0, uriOfObject(*run));
  pane->quantities().displayQuantitativePrecursorChromatogram(false, false);
  pane->quantities().zeroOutQuantityOfIon();
  EXPECT_EQ(linkedPane(*pane, LinkKind::IonChromatogram), nullptr);
  EXPECT_EQ(appModalSheet(), nullptr);
}

TEST_F(IonGroupPaneTest, AQuantityClickShowsTheIonChromatogramAndOptionStoresItsQuantity) {
  const std::size_t row = rowOf(*first);
  pane->quantities().setClickedCell(row, uriOfObject(*run));
  // The menu's alternative item without Option: displayed in type 2, nothing stored.
  pane->quantities().displayQuantitativePrecursorChromatogram(true, false);
  // The cast also covers a missing pane: a null pointer stays null and the assertion stops the
  // test.
  auto* chromatogram = dynamic_cast<ChromSpectrum_Display*>(linkedPane(*pane, LinkKind::IonChromatogram));
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_EQ(first->ionVolumeFor(run)->value(), 1234.0);
  EXPECT_TRUE(pane->focusHandBack().running());
  // Held Option: the alternative quantity is stored, as type 2, and the cell follows.
  pane->quantities().displayQuantitativePrecursorChromatogram(true, true);
  EXPECT_EQ(linkedPane(*pane, LinkKind::IonChromatogram), chromatogram) << "the linked pane is reused";
  const std::shared_ptr<IonVolume> volume = first->ionVolumeFor(run);
  // The quantity is integrated from the run's data, so the test asks for a change and a positive
  // value and not an exact number.
  EXPECT_NE(volume->value(), 1234.0);
  EXPECT_GT(volume->value(), 0.0);
  EXPECT_EQ(volume->typeOfQuantification(), 2u);
  // A range chosen later in the pane becomes the quantity, still of type 2.
  chromatogram->quantityTransmitter()(55.0f, 0.4, 0.6);
  EXPECT_EQ(first->ionVolumeFor(run)->value(), 55.0);
  // Zeroing keeps the type.
  pane->quantities().setClickedCell(row, uriOfObject(*run));
  pane->quantities().zeroOutQuantityOfIon();
  EXPECT_EQ(first->ionVolumeFor(run)->value(), 0.0);
  EXPECT_EQ(first->ionVolumeFor(run)->typeOfQuantification(), 2u);

  // The focus goes back once it stays for a tick; the hand-back ends then.
  for (int tick = 0; tick < FocusHandBack::largestTickCount && pane->focusHandBack().running(); ++tick)
    pane->focusHandBack().tick();
  // The ticks are given by hand, so no timer has to be waited for, and the largest tick count
  // bounds the loop even if the focus never settles.
  EXPECT_FALSE(pane->focusHandBack().running());
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(IonGroupPaneTest, TheMenuCarriesTheTableActionsAndTheTextExport) {
  QMenu* menu = display().contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  ASSERT_GE(titles.size(), 5);
  // The first five titles are compared with their order, which also makes the index used for the
  // export below certain.
  EXPECT_EQ(titles.mid(0, 5), (QStringList{"Copy", "m/z Chromatogram", "Determine Charge States", "Unlink Ion Group",
                                           "Export Ions as Text..."}));
  EXPECT_TRUE(titles.contains("Hide"));
  // Index 4 is the text export, the fifth title checked above. Its trigger must reach the pane's
  // export actions exactly once, with the shown group.
  menu->actions()[4]->trigger();
  EXPECT_EQ(exports.groups, (std::vector<IonGroup*>{group}));
  EXPECT_EQ(display().generateAssistantInfoText().size() >= 7, true);
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(IonGroupPaneTest, AClickOnAnInactivePaneOnlyActivatesItAndASecondOneWithOptionCommandOpensTheChooser) {
  PaneGridHost* host = display().gridHost();
  ASSERT_NE(host, nullptr);
  // Showing the group may have made the pane active, so the active view is cleared to make the
  // next click a first one.
  host->setActiveView(nullptr);
  ASSERT_NE(host->activeView(), &display());
  RestorableTableView& table = *display().ionTable();
  const QPoint cell = table.visualRect(display().tableModel()->index(0, 0)).center();
  // Qt reports the Command key as ControlModifier on macOS, so these two modifiers stand for
  // Option and Command. The same click is sent twice, and what differs is whether the pane is
  // active.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, cell);
  EXPECT_EQ(host->activeView(), &display());
  EXPECT_EQ(pane->quantities().mzChromatograms().chooser(), nullptr) << "the first click only activates";
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, cell);
  ASSERT_NE(pane->quantities().mzChromatograms().chooser(), nullptr) << "the group's runs are offered";
  // Answering the chooser closes it and opens the linked chromatogram pane in one step.
  pane->quantities().chromatogramSelectionForMZChromatogram(1);
  EXPECT_EQ(pane->quantities().mzChromatograms().chooser(), nullptr);
  EXPECT_NE(dynamic_cast<ChromSpectrum_Display*>(linkedPane(*pane, LinkKind::IonChromatogram)), nullptr);
}

TEST_F(IonGroupPaneTest, ToolTipsFollowTheInfoMessagesSetting) {
  ASSERT_TRUE(UserDefaults::standard().setObject(IonGroup_Display::displayInfoMessagesKey, Value(true)).has_value());
  // The tips are worked out in this call, so it has to be repeated after each change to the
  // setting or the columns.
  display().resetToolTipRects();
  ArrayControllerModel& model = *display().tableModel();
  for (Chromatogram* of : {run, run2})
    EXPECT_EQ(model.headerData(columnOf(uriOfObject(*of)), Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Table column can be selected and copied"));
  EXPECT_EQ(findByTag(&display(), IonGroup_Display::addButtonTag)->toolTip(), QStringLiteral("Adds empty row"));
  EXPECT_EQ(findByTag(&display(), IonGroup_Display::deleteButtonTag)->toolTip(), QStringLiteral("Deletes selected rows"));
  // Without a column for the group's run the headers get none; the buttons keep theirs.
  group->setChromatogram(run2);
  pane->removeIonTableColumnForChromatogram(run2);
  display().resetToolTipRects();
  // The remaining column falls back to its run's name as its tip, so it does not go blank.
  EXPECT_EQ(model.headerData(columnOf(uriOfObject(*run)), Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Run 1"));
  EXPECT_FALSE(findByTag(&display(), IonGroup_Display::addButtonTag)->toolTip().isEmpty());
  ASSERT_TRUE(UserDefaults::standard().setObject(IonGroup_Display::displayInfoMessagesKey, Value(false)).has_value());
  display().resetToolTipRects();
  EXPECT_TRUE(findByTag(&display(), IonGroup_Display::addButtonTag)->toolTip().isEmpty());
  // The defaults outlive this test, so the key is removed and not left at false for tests that run
  // later.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey(IonGroup_Display::displayInfoMessagesKey).has_value());
}

}  // namespace
}  // namespace tessivane::testing
