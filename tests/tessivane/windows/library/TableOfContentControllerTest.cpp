// The model of the library window's source list in a tree view: the rows it builds, the order of
// the collections, adding, renaming, removing after the question with undo and redo, and the
// selection it keeps.
#include <cstdlib>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QtTest/QAbstractItemModelTester>
#include <QtGui/QImage>
#include <QtWidgets/QTreeView>

#include "foundations/StoreStartup.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "tessivane/windows/library/ImageTextFieldCell.h"
#include "tessivane/windows/library/TableOfContentController.h"

namespace tessivane {
namespace {

// Fixture that gives each test its own store below a temporary folder and a controller whose
// callbacks end in the fixture's fields. Questions, autosaves and termination calls are recorded
// there, while answer and suppressNextTime are read only when a question comes, so a test can
// change them between two removals.
class TableOfContentControllerTest : public ::testing::Test {
protected:
  // Sets the home variable before the store stack is made and loaded. The last argument of setenv
  // replaces a value left by an earlier test in the same process.
  void SetUp() override {
    ::setenv("TESSIVANE_HOME", home.path().c_str(), 1);
    Expected<StoreStack> made = makeStoreStack(tessivaneModel());
    // A fatal failure in SetUp keeps the test body from running, so no test works with a stack
    // that was not made.
    ASSERT_TRUE(made) << made.error().description();
    stack = std::move(*made);
    ASSERT_TRUE(loadStoreUnlessLoaded(*stack.container));
  }

  ManagedObjectContext& context() { return stack.container->viewContext(); }

  // Without a name the collection's name is set to nullopt; with destinedForDeletion it is one the
  // controller must leave out of its rows.
  DataCollection* addCollection(std::optional<std::string> name, bool destinedForDeletion = false) {
    Expected<DataCollection*> collection = context().insertNewObject<DataCollection>("DataCollection");
    // EXPECT and a null return, because the ASSERT macros only work in functions that return void.
    EXPECT_TRUE(collection) << collection.error().description();
    if (!collection) return nullptr;
    (*collection)->setName(std::move(name));
    (*collection)->setDestinedForDeletion(destinedForDeletion);
    return *collection;
  }

  // The callbacks hold the fixture's this pointer and the environment holds addresses of its
  // fields, so the controller must not outlive the test.
  std::unique_ptr<TableOfContentController> makeController() {
    TableOfContentController::Environment environment{
        .context = &context(),
        .mainQueue = &MainQueue::shared(),
        .dataLibrary = &stack,
        .userDefaults = &defaults,
        .applicationUndoManager = [this]() -> UndoManager& { return undoManager; },
        .autosave = [this] { ++autosaves; },
        .confirmRemoval =
            [this](const std::string& question, bool& suppress) {
              questions.push_back(question);
              // The suppress reference is the second result of the question: the controller learns
              // through it that later questions are unwanted.
              suppress = suppressNextTime;
              return answer;
            },
        .disableSuddenTermination = [this] { ++terminationTokens; },
    };
    auto controller = std::make_unique<TableOfContentController>(std::move(environment));
    // The tester checks the model again at its change signals. In Fatal mode an inconsistent row
    // or parent ends the whole run instead of failing one expectation.
    tester.emplace(controller.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return controller;
  }

  // Reads the names through the rows below COLLECTIONS, not from the store, so the result shows
  // the controller's own order and filter.
  std::vector<std::string> collectionNames(const TableOfContentController& controller) {
    std::vector<std::string> names;
    const QModelIndex group = controller.indexOfPath({1});
    for (int row = 0; row < controller.rowCount(group); ++row)
      names.push_back(controller.data(controller.index(row, 0, group), Qt::DisplayRole).toString().toStdString());
    return names;
  }

  // Declared before defaults, whose initializer uses the path; members are initialised in the
  // order of their declaration.
  testing::TemporaryFolder home{"tessivane-table-of-content"};
  StoreStack stack;
  UserDefaults defaults{home.path() / "defaults.json"};
  UndoManager undoManager;
  int autosaves = 0;
  int terminationTokens = 0;
  std::vector<std::string> questions;
  bool answer = true;
  bool suppressNextTime = false;
  // Optional because a tester needs its model at construction, and the model exists only after
  // makeController.
  std::optional<QAbstractItemModelTester> tester;
};

// The two group rows hold the five entries and the collections not destined for deletion, those
// by name with numbers as numbers and case kept; Spectra is selected; group rows are not selectable.
TEST_F(TableOfContentControllerTest, BuildsTheEntriesAndTheCollectionsInNameOrder) {
  // Inserted in neither of the two orders checked below, so an unsorted list cannot pass.
  for (const char* name : {"Set 10", "Set 2", "set 1", "Set 1"}) addCollection(name);
  addCollection("Gone", true);
  auto controller = makeController();
  QTreeView view;
  view.setModel(controller.get());
  // Must follow setModel, which gives the view a fresh selection model and would replace this one.
  view.setSelectionModel(controller->selectionModel());

  ASSERT_EQ(controller->rowCount(), 2);
  EXPECT_EQ(controller->data(controller->indexOfPath({0}), Qt::DisplayRole).toString(), "LIBRARY");
  EXPECT_EQ(controller->data(controller->indexOfPath({1}), Qt::DisplayRole).toString(), "COLLECTIONS");
  EXPECT_TRUE(controller->data(controller->indexOfPath({0}), Qt::FontRole).value<QFont>().bold());
  std::vector<std::string> identifiers;
  for (int row = 0; row < 5; ++row) {
    TableOfContentObject* entry = controller->entryOf(controller->indexOfPath({0, std::size_t(row)}));
    ASSERT_NE(entry, nullptr);
    identifiers.push_back(entry->identifier());
    EXPECT_EQ(entry->iconName().substr(entry->iconName().size() - 3), "-17");
  }
  EXPECT_EQ(identifiers, (std::vector<std::string>{"Spectra", "Chromatograms", "Database Searches", "Ion Groups", "Object Store"}));
  // With numbers as numbers 2 comes before 10, and the capital S comes before the small s, so "set
  // 1" is last.
  EXPECT_EQ(collectionNames(*controller), (std::vector<std::string>{"Set 1", "Set 2", "Set 10", "set 1"}));
  EXPECT_EQ(controller->data(controller->indexOfPath({1, 0}), TableOfContentController::iconNameRole).toString(),
            "DataCollection-Icon-17");

  // The test has selected nothing so far; this is the controller's own first selection.
  EXPECT_EQ(controller->selectionPaths(), (std::vector<TableOfContentPath>{{0, 0}}));
  EXPECT_FALSE(controller->flags(controller->indexOfPath({0})) & Qt::ItemIsSelectable);
  EXPECT_FALSE(controller->setSelectionPath({1}));
  EXPECT_FALSE(controller->flags(controller->indexOfPath({0, 1})) & Qt::ItemIsEditable);
  EXPECT_TRUE(controller->flags(controller->indexOfPath({1, 1})) & Qt::ItemIsEditable);
  EXPECT_EQ(controller->currentDataCollection(), nullptr);
  // Row 2 of Set 1, Set 2, Set 10, set 1 is "Set 10".
  ASSERT_TRUE(controller->setSelectionPath({1, 2}));
  ASSERT_NE(controller->currentDataCollection(), nullptr);
  EXPECT_EQ(controller->currentDataCollection()->name(), "Set 10");
  // dataCollections sorts by plain comparison.
  std::vector<std::string> plain;
  for (DataCollection* collection : controller->dataCollections()) plain.push_back(*collection->name());
  // Compared character by character, "Set 10" comes before "Set 2" because 1 is below 2; the rows
  // above have them the other way round.
  EXPECT_EQ(plain, (std::vector<std::string>{"Set 1", "Set 10", "Set 2", "set 1"}));
}

TEST_F(TableOfContentControllerTest, ANewCollectionFollowsTheSelectedOneAndIsSelected) {
  for (const char* name : {"A", "B", "C"}) addCollection(name);
  auto controller = makeController();
  controller->addCollectionObject();  // a LIBRARY entry selected: at the end
  // A, B and C fill rows 0 to 2, so the appended collection is row 3.
  EXPECT_EQ(controller->selectionPaths(), (std::vector<TableOfContentPath>{{1, 3}}));
  ASSERT_TRUE(controller->setSelectionPath({1, 1}));
  controller->addCollectionObject();
  // B in row 1 is selected, so the new collection takes row 2 and C moves down to row 3.
  EXPECT_EQ(controller->selectionPaths(), (std::vector<TableOfContentPath>{{1, 2}}));
  EXPECT_EQ(controller->rowCount(controller->indexOfPath({1})), 5);
  // One autosave for each of the two additions; making the controller causes none.
  EXPECT_EQ(autosaves, 2);
}

// A name typed in place is one line; an empty one is refused and the collection keeps its name.
TEST_F(TableOfContentControllerTest, RenamingInPlaceKeepsNamesToOneLine) {
  addCollection("Liver");
  auto controller = makeController();
  const QModelIndex row = controller->indexOfPath({1, 0});
  // The line break becomes a blank and the edit still counts as accepted, though the stored name
  // differs from the typed text.
  EXPECT_TRUE(controller->setData(row, QStringLiteral("Kidney\nleft"), Qt::EditRole));
  EXPECT_EQ(collectionNames(*controller), (std::vector<std::string>{"Kidney left"}));
  // Blanks alone count as an empty name.
  EXPECT_FALSE(controller->setData(row, QStringLiteral("  "), Qt::EditRole));
  // Entries below LIBRARY refuse a new title even when setData is called directly, past the
  // missing editable flag.
  EXPECT_FALSE(controller->setData(controller->indexOfPath({0, 0}), QStringLiteral("x"), Qt::EditRole));
  EXPECT_EQ(collectionNames(*controller), (std::vector<std::string>{"Kidney left"}));
}

// Removing asks first, marks the collections for deletion and selects the next one; undo brings
// them back unmarked, and redo (armed by the undo) asks again.
TEST_F(TableOfContentControllerTest, RemovesAfterTheQuestionWithUndoAndRedo) {
  DataCollection* a = addCollection("A");
  DataCollection* b = addCollection("B");
  addCollection("C");
  auto controller = makeController();
  // ClearAndSelect drops the initial Spectra selection; the two Select calls then add to it.
  controller->selectionModel()->select(controller->indexOfPath({1, 0}), QItemSelectionModel::ClearAndSelect);
  controller->selectionModel()->select(controller->indexOfPath({1, 1}), QItemSelectionModel::Select);
  // A LIBRARY entry in the selection is passed over: the question below counts 2, not 3.
  controller->selectionModel()->select(controller->indexOfPath({0, 2}), QItemSelectionModel::Select);

  controller->removeSelectedCollectionObjects();
  EXPECT_EQ(questions, (std::vector<std::string>{"Really deleting 2 data collections ?"}));
  EXPECT_EQ(collectionNames(*controller), (std::vector<std::string>{"C"}));
  // The removed collections are only marked and stay in the context, so these pointers remain
  // usable and undo has something to unmark.
  EXPECT_TRUE(a->destinedForDeletion());
  EXPECT_TRUE(b->destinedForDeletion());
  // C was row 2 and is row 0 once A and B are gone.
  EXPECT_EQ(controller->selectionPaths(), (std::vector<TableOfContentPath>{{1, 0}}));
  EXPECT_EQ(undoManager.undoActionName(), "Remove Collection");
  EXPECT_EQ(terminationTokens, 1);

  undoManager.undo();
  EXPECT_FALSE(a->destinedForDeletion());
  EXPECT_FALSE(b->destinedForDeletion());
  EXPECT_EQ(collectionNames(*controller).size(), 3u);
  ASSERT_TRUE(undoManager.canRedo());
  // Read when redo asks its question; answer is still true, so this removal goes through and also
  // stores the suppression.
  suppressNextTime = true;
  undoManager.redo();
  EXPECT_EQ(questions.size(), 2u);
  // Redo takes the rows from three to two, so it removes one collection and does not repeat the
  // first removal of two.
  EXPECT_EQ(collectionNames(*controller).size(), 2u);
  EXPECT_TRUE(defaults.boolForKey(TableOfContentController::deleteWarningSuppressionKey));

  // Suppressed: no question; the last collection gone selects Spectra.
  controller->selectionModel()->select(controller->indexOfPath({1, 0}), QItemSelectionModel::ClearAndSelect);
  controller->selectionModel()->select(controller->indexOfPath({1, 1}), QItemSelectionModel::Select);
  controller->removeSelectedCollectionObjects();
  // Still the two questions from before: the stored setting answers for the user.
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(controller->rowCount(controller->indexOfPath({1})), 0);
  EXPECT_EQ(controller->selectionPaths(), (std::vector<TableOfContentPath>{{0, 0}}));
}

TEST_F(TableOfContentControllerTest, ACancelledOrEmptyRemovalChangesNothing) {
  DataCollection* only = addCollection(std::nullopt);
  auto controller = makeController();
  controller->removeSelectedCollectionObjects();  // Spectra selected: nothing asked
  EXPECT_TRUE(questions.empty());
  // The autosave runs even though no collection is selected and nothing is removed.
  EXPECT_EQ(autosaves, 1);

  answer = false;
  ASSERT_TRUE(controller->setSelectionPath({1, 0}));
  controller->removeSelectedCollectionObjects();
  // A single collection gets its own wording without a number.
  EXPECT_EQ(questions, (std::vector<std::string>{"Really deleting a data collection ?"}));
  EXPECT_FALSE(only->destinedForDeletion());
  EXPECT_EQ(controller->rowCount(controller->indexOfPath({1})), 1);
  // A cancelled removal must not leave an undo step that would change nothing.
  EXPECT_FALSE(undoManager.canUndo());
}

// In a tree view, each entry row shows its icon in the slice at the left and a collection's name is
// edited beside its icon.
TEST_F(TableOfContentControllerTest, RowsShowTheirIconsBesideTheirTitles) {
  addCollection("Liver");
  auto controller = makeController();
  QTreeView view;
  ImageTextFieldCell cell;
  view.setModel(controller.get());
  view.setItemDelegate(&cell);
  view.setHeaderHidden(true);
  // Rows below a collapsed group have an empty visual rectangle, and the check on the row below
  // would fail.
  view.expandAll();
  view.resize(240, 300);
  const QImage shot = view.viewport()->grab().toImage();
  const QColor base = view.viewport()->palette().color(QPalette::Base);
  // One LIBRARY entry and one collection, since both kinds of row draw an icon.
  for (const TableOfContentPath& path : {TableOfContentPath{0, 1}, TableOfContentPath{1, 0}}) {
    const QRect row = view.visualRect(controller->indexOfPath(path));
    ASSERT_FALSE(row.isEmpty());
    const QSizeF icon = ImageTextFieldCell::iconSize(controller->data(controller->indexOfPath(path), TableOfContentController::iconNameRole).toString());
    // The middle of the icon is painted; the middle of the gap before the title is not.
    const QPoint iconMiddle(row.x() + static_cast<int>(icon.width() / 2) + 2, row.y() + row.height() / 2);
    // The row is measured in logical pixels but the image is indexed in device pixels: at a ratio
    // of 2, point (10, 30) is read at (20, 60).
    EXPECT_NE(shot.pixelColor(iconMiddle * shot.devicePixelRatio()), base) << path[0] << path[1];
  }
  // The default style option carries no size or font of the view, so the height comes from the
  // delegate itself.
  EXPECT_EQ(cell.sizeHint(QStyleOptionViewItem{}, controller->indexOfPath({0, 0})).height(), ImageTextFieldCell::rowHeight);
}

// Undo actions of a controller that is gone do nothing.
TEST_F(TableOfContentControllerTest, UndoAfterTheControllerIsGoneDoesNothing) {
  addCollection("A");
  {
    // The inner block ends the controller's life while the fixture's undo manager still holds the
    // action its removal registered.
    auto controller = makeController();
    ASSERT_TRUE(controller->setSelectionPath({1, 0}));
    controller->removeSelectedCollectionObjects();
    // The tester observes the controller and is let go while the controller still exists.
    tester.reset();
  }
  undoManager.undo();
  undoManager.redo();
  // Reaching this line is the result: neither call touched the destroyed controller.
  SUCCEED();
}

}  // namespace
}  // namespace tessivane
