// The parts beside a window's content: the view box presenting one controller's view and writing
// its help, the assistant formatting help into styled text, the utility pane following the active
// pane, and the properties table writing edits to the stored object.
#include <gtest/gtest.h>

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/NormIonGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "support/TemporaryFolder.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/windows/library/AdjustableTextAttachmentCell.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/ContentWindows.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/PresentedViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"
#include "tessivane/windows/library/WindowContent.h"
#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {
namespace {

using namespace testing;

// Qt puts this character into a paragraph's text where an inline object stands, so an icon shows
// up in the strings compared below as this one character.
const QString objectCharacter(QChar::ObjectReplacementCharacter);

// A controller with a chosen builder name that presents either a view given to it or one it makes
// at the first request. It deletes only a view it made, so two controllers can present the same
// view without deleting it twice.
class TestViewController final : public PresentedViewController {
public:
  explicit TestViewController(std::string nib, QWidget* view = nullptr) : nib_(std::move(nib)), view_(view) {}
  ~TestViewController() override {
    // A view still parented to a box dies with that box; the QPointer is then null and the delete
    // does nothing.
    if (owned_) delete view_.data();
  }
  QWidget* presentedView() override {
    // Also true when an earlier view has been destroyed meanwhile: the next request makes a new
    // one, which then belongs to this controller.
    if (view_ == nullptr) {
      view_ = new QWidget();
      owned_ = true;
    }
    return view_;
  }
  std::string nibName() const override { return nib_; }

private:
  std::string nib_;
  QPointer<QWidget> view_;
  bool owned_ = false;
};

// A window with a view box and a utility pane, as collection windows have them.
class TestContentWindow final : public QWidget, public WindowContent {
public:
  // The box is a child of the window and is deleted by it, after the member utility_ is gone.
  explicit TestContentWindow(const ContentWindows& windows) : utility_(windows), box_(new ViewBox(this)) {}
  ViewBox* dataViewBox() const override { return box_; }
  UtilityViewController* utilityViewController() const override {
    // The interface method is const but hands out a controller that callers change, hence the
    // cast.
    return const_cast<UtilityViewController*>(&utility_);
  }
  ManagedObject* contentRepresentedObject() const override { return shown; }
  ManagedObject* shown = nullptr;

private:
  UtilityViewController utility_;
  ViewBox* box_;
};

// Names the library and main window for the code under test. Both are null until a test sets them,
// and neither is owned.
class TestContentWindows final : public ContentWindows {
public:
  WindowContent* libraryWindowContent() const override { return library; }
  WindowContent* mainWindowContent() const override { return main; }
  WindowContent* library = nullptr;
  WindowContent* main = nullptr;
};

// Returns the text of each block without its paragraph end. A QTextDocument has at least one
// block, so an empty document gives one empty string, not an empty list; the expected lists below
// count on this.
std::vector<QString> paragraphs(const QTextDocument& document) {
  std::vector<QString> lines;
  for (QTextBlock block = document.begin(); block != document.end(); block = block.next())
    lines.push_back(block.text());
  return lines;
}

// ---- The view box

TEST(ViewBox, ShowsExactlyThePresentedControllersViewFillingTheBox) {
  ViewBox box;
  box.resize(300, 200);
  TestViewController list{std::string(ViewBoxHelp::dataCollectionListView)};
  TestViewController graphics{std::string(ViewBoxHelp::dataCollectionGraphicsView)};
  box.setPresentedViewController(&list);
  box.show();
  // Lets the pending layout and show events run, so that the view has its final geometry when it
  // is compared with the box.
  QApplication::processEvents();
  EXPECT_EQ(box.shownView(), list.presentedView());
  EXPECT_EQ(list.presentedView()->geometry(), box.rect());

  box.setPresentedViewController(&graphics);
  EXPECT_EQ(box.shownView(), graphics.presentedView());
  // The earlier view must leave the layout and not just be hidden behind the new one.
  EXPECT_EQ(box.layout()->count(), 1);
  EXPECT_EQ(list.presentedView()->parentWidget(), nullptr) << "left to its controller";
  EXPECT_FALSE(list.presentedView()->isVisible());

  // A controller whose view is already shown is only kept; the same controller again changes nothing.
  TestViewController sameView("OtherView", graphics.presentedView());
  box.setPresentedViewController(&sameView);
  // The box must take over the new controller although there is no view to exchange.
  EXPECT_EQ(box.presentedViewController(), &sameView);
  EXPECT_EQ(box.shownView(), graphics.presentedView());
  EXPECT_EQ(box.layout()->count(), 1);
  box.setPresentedViewController(&sameView);
  EXPECT_EQ(box.layout()->count(), 1);

  // Null takes the view out of the box without putting another in its place.
  box.setPresentedViewController(nullptr);
  EXPECT_EQ(box.shownView(), nullptr);
}

TEST(ViewBox, WritesTheHelpOfThePresentedViewAndKeepsItWithoutOne) {
  ViewBox box;
  // Without a controller there is no builder name to look up, so the result and the kept help are
  // both empty.
  EXPECT_TRUE(box.generateAssistantInfoText().empty());
  EXPECT_TRUE(box.assistantInfo().empty());
  TestViewController graphics{std::string(ViewBoxHelp::dataCollectionGraphicsView)};
  box.setPresentedViewController(&graphics);
  EXPECT_EQ(box.generateAssistantInfoText().size(), 11u);
  box.setPresentedViewController(nullptr);
  // The return value tells what was written this time, while assistantInfo keeps the last help
  // that was found: here 0 entries against 11.
  EXPECT_TRUE(box.generateAssistantInfoText().empty());
  EXPECT_EQ(box.assistantInfo().size(), 11u) << "kept";
  // An empty builder name differs from having no controller: it does give help, and that replaces
  // the 11 kept entries by one.
  TestViewController unnamed("");
  box.setPresentedViewController(&unnamed);
  ASSERT_EQ(box.generateAssistantInfoText().size(), 1u) << "a view without builder name gets the header's entry";
  EXPECT_EQ(box.assistantInfo().front().region, "Table Header");
}

TEST(ViewBox, HandsItselfToTheAssistantOfItsWindow) {
  TestContentWindows windows;
  TestContentWindow window(windows);
  TestViewController graphics{std::string(ViewBoxHelp::dataCollectionGraphicsView)};
  window.dataViewBox()->setPresentedViewController(&graphics);
  // Writes the help and passes the box on to the assistant in the utility pane of the window it
  // sits in.
  window.dataViewBox()->updateAssistantInfo();
  AssistantViewController& assistant = window.utilityViewController()->assistantViewController();
  EXPECT_EQ(assistant.representedObject(), window.dataViewBox());
  EXPECT_EQ(paragraphs(assistant.infoText()).front(), QStringLiteral("Table Header"));
  window.dataViewBox()->setPresentedViewController(nullptr);
  // No help is written this time, so the assistant goes on showing the text that the box kept.
  window.dataViewBox()->updateAssistantInfo();
  EXPECT_EQ(paragraphs(assistant.infoText()).front(), QStringLiteral("Table Header")) << "the previous help";
}

// ---- The assistant's text

TEST(AssistantText, HeadingsPerRegionIndentedEntriesAndLoweredIcons) {
  // Fixed key names keep the expected lines the same on every platform.
  const HelpKeyNames keys{.command = "Ctrl", .option = "Alt", .shift = "Shift"};
  QTextDocument document;
  AssistantViewController::formatAssistantInfo(
      ViewBoxHelp::assistantInfo(ViewBoxHelp::dataCollectionGraphicsView, keys), document);
  const std::vector<QString> lines = paragraphs(document);
  // Eleven entries under three headings make 14 paragraphs. The two entries with an icon put their
  // description on a paragraph of its own, which makes 16, and the empty one after the last
  // paragraph end makes 17.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], QStringLiteral("Table Header"));
  EXPECT_EQ(lines[1], QStringLiteral("Alt-Click the header \"Name\": Sorts the table by creation date"));
  EXPECT_EQ(lines[2], QStringLiteral("Data Collection View"));
  EXPECT_EQ(lines[3], QStringLiteral("Draging the view icon: Moves the view to another location"));
  EXPECT_EQ(lines[11], QStringLiteral("Tessivane Window"));
  // The action, the icon's object character and two blanks fill one paragraph; the description
  // follows in the next.
  EXPECT_EQ(lines[12],
            QStringLiteral("Press the list and graphic display button: ") + objectCharacter + QStringLiteral("  "));
  EXPECT_EQ(lines[13], QStringLiteral("Toggles the data collection views between list and graphic mode"));
  EXPECT_EQ(lines[14], QStringLiteral("Press add or remove button: ") + objectCharacter + QStringLiteral("  "));
  EXPECT_EQ(lines[16], QString()) << "the last paragraph ends";

  const QTextBlock heading = document.findBlockByNumber(0);
  EXPECT_EQ(heading.blockFormat().bottomMargin(), 5.0);
  EXPECT_EQ(heading.blockFormat().leftMargin(), 0.0);
  // The bold font may be set on the block or on the text in it, and either is accepted.
  EXPECT_TRUE(heading.charFormat().font().bold() || heading.begin().fragment().charFormat().font().bold());
  const QTextBlock body = document.findBlockByNumber(1);
  // A hanging indent: with a left margin of 15 the text indent has to be -10, so the first line
  // starts at 5 and wrapped lines at 15.
  EXPECT_EQ(body.blockFormat().leftMargin() + body.blockFormat().textIndent(), 5.0) << "first line";
  EXPECT_EQ(body.blockFormat().leftMargin(), 15.0) << "further lines";
  EXPECT_EQ(body.blockFormat().bottomMargin(), 5.0);
  // A block splits into fragments where the character format changes. The bold blue action is the
  // first and the plain description the second, which is why the iterator is advanced once below.
  const QTextFragment action = body.begin().fragment();
  EXPECT_TRUE(action.charFormat().font().bold());
  EXPECT_EQ(action.charFormat().foreground().color(), NamedColors::color(NamedColor::systemBlue));
  EXPECT_EQ(action.charFormat().font().pixelSize(), AssistantViewController::labelFontPixelSize);
  const QTextFragment info = (++body.begin()).fragment();
  EXPECT_EQ(info.text(), QStringLiteral("Sorts the table by creation date"));
  EXPECT_FALSE(info.charFormat().font().bold());
  EXPECT_EQ(info.charFormat().foreground().color(), NamedColors::color(NamedColor::textColor));

  struct Icon {
    int line;
    QSizeF size;
  };
  for (const Icon& icon : {Icon{12, QSizeF(24, 12)}, Icon{14, QSizeF(24, 12)}}) {
    const QTextBlock block = document.findBlockByNumber(icon.line);
    QTextBlock::iterator part = block.begin();
    // Steps over the action text to the fragment that holds the icon.
    ++part;
    const QTextCharFormat format = part.fragment().charFormat();
    // Fatal, because the size and image properties read next only have a meaning on this object
    // type.
    ASSERT_EQ(format.objectType(), AdjustableTextAttachmentCell::objectType) << icon.line;
    EXPECT_EQ(QSizeF(format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight)),
              icon.size);
    // For a height of 12 the icon is lowered by 12 / 6 = 2, given as a negative offset.
    EXPECT_EQ(AdjustableTextAttachmentCell::cellBaselineOffset(format), QPointF(0, -2)) << "a sixth of 12 below";
    EXPECT_FALSE(format.property(AdjustableTextAttachmentCell::imageProperty).value<QImage>().isNull());
  }
}

TEST(AssistantText, EntriesWithMissingPartsShowWhatTheyHave) {
  const InlineIcon toggle{std::string(ViewBoxHelp::listGraphicsToggleImage), 2.0 / 3.0};
  struct Case {
    const char* what;
    std::vector<AssistantEntry> entries;
    std::vector<QString> lines;
  };
  // The cases pin down how the parts are joined. A heading appears only when a region is named and
  // differs from the one before, the colon stands only between an action and its description, and
  // an icon is followed by two blanks. The empty string at the end of each list is the block after
  // the last paragraph end; an entry with nothing in it adds no paragraph at all.
  const Case cases[] = {
      {"none", {}, {QString()}},
      {"empty strings", {AssistantEntry{}}, {QString()}},
      {"no region: under the heading before",
       {{"Map", "Click", "Selects"}, {"", "Drag", "Moves"}},
       {"Map", "Click: Selects", "Drag: Moves", ""}},
      {"a region that comes back gets a second heading",
       {{"Map", "Click", "Selects"}, {"Label", "Drag", "Moves"}, {"Map", "Wheel", "Scrolls"}},
       {"Map", "Click: Selects", "Label", "Drag: Moves", "Map", "Wheel: Scrolls", ""}},
      {"only an icon", {AssistantEntry("", "", "", toggle)}, {objectCharacter + "  ", ""}},
      {"an unknown icon leaves its blanks",
       {AssistantEntry("", "", "", InlineIcon{"NoSuchImage", 1.0})},
       {"  ", ""}},
      {"no action", {{"Map", "", "Selects"}}, {"Map", "Selects", ""}},
  };
  // Each case formats into a fresh document, so no text or heading carries over from the one
  // before.
  for (const Case& c : cases) {
    QTextDocument document;
    AssistantViewController::formatAssistantInfo(c.entries, document);
    EXPECT_EQ(paragraphs(document), c.lines) << c.what;
  }
}

TEST(AssistantViewController, ShowsTheHelpOfItsObjectUntilGivenAnotherAndFollowsTheAppearance) {
  AssistantViewController assistant;
  // The view is made only when it is first needed, here by setting an object.
  EXPECT_FALSE(assistant.isViewLoaded());
  // On the heap, so that the box can be destroyed in the middle of the test while the assistant
  // lives on.
  auto box = std::make_unique<ViewBox>();
  TestViewController list{std::string(ViewBoxHelp::libraryChromatogramsListView)};
  box->setPresentedViewController(&list);
  // The help is written into the box before the assistant gets it, so that there is text to
  // format.
  box->generateAssistantInfoText();
  assistant.setRepresentedObject(box.get());
  ASSERT_TRUE(assistant.isViewLoaded());
  EXPECT_TRUE(assistant.view()->isReadOnly());
  EXPECT_EQ(assistant.view()->document(), &assistant.infoText());
  EXPECT_EQ(paragraphs(assistant.infoText())[2], QStringLiteral("Chromatogram Table"));

  // No object is set again here: the change of appearance alone has to recolour the text already
  // shown.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = false});
  EXPECT_EQ(assistant.infoText().begin().begin().fragment().charFormat().foreground().color(),
            NamedColors::color(NamedColor::textColor, true));
  // The appearance is shared by the whole process, so the choice made above is replaced before the
  // test goes on.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});

  // This also deletes the list controller's view, a child of the box; the controller's QPointer
  // turns null and it does not delete the view again.
  box.reset();
  EXPECT_EQ(assistant.representedObject(), nullptr) << "a deleted object is let go";
  EXPECT_EQ(paragraphs(assistant.infoText())[2], QStringLiteral("Chromatogram Table")) << "its help stays";
  // Setting null clears the text, unlike the deletion of the object above, which leaves it
  // standing.
  assistant.setRepresentedObject(nullptr);
  EXPECT_TRUE(assistant.infoText().isEmpty());
}

// ---- The utility pane and the properties table

class UtilityPaneTest : public ::testing::Test {
protected:
  // Opens a store of its own for each test and fills it with a named collection and a group of two
  // chromatograms. The container must be open before the pane environment is made, since that
  // takes its context.
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    paneEnvironment = testPaneEnvironment(&context());
    collection = context().insertNewObject<DataCollection>("DataCollection").value();
    collection->setName("Collection of the panes");
    group = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value();
    group->setChromatogramGroupName("Group of two");
    // Added with B first, so that the pop-up list checked later shows whether the names are
    // sorted.
    for (const char* name : {"Run B", "Run A"}) {
      auto* chromatogram = context().insertNewObject<Chromatogram>(Chromatogram::entityName).value();
      chromatogram->setChromatogramName(name);
      group->addChromatogramsObject(chromatogram);
    }
  }
  // Handles posted events while the context and its objects still exist; the members are destroyed
  // only after TearDown.
  void TearDown() override { QApplication::processEvents(); }
  ManagedObjectContext& context() { return container_->viewContext(); }

  // A display of object whose pane tells one line of help.
  std::shared_ptr<DisplayPane_DisplayManager> displayOf(ManagedObject* object, const std::string& help) {
    // The caller has to keep the returned pointer, because the utility pane is handed only the raw
    // one.
    auto manager = makeManager<DisplayPane_DisplayManager>(paneEnvironment, std::string("TestView"));
    manager->setRepresentedObject(RepresentedObject{.storedObject = object});
    manager->view()->setAssistantInfo({{"Test Pane", "Click", help}});
    return manager;
  }

  DataCollection* collection = nullptr;
  ChromatogramGroup* group = nullptr;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // Declared before the container and so destroyed after it: the store is closed before its folder
  // goes.
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
};

TEST_F(UtilityPaneTest, AManagerShowsItsPanesHelpAndItsObjectAndNoneTheLibrarysHelpAndTheMainCollection) {
  TestContentWindows windows;
  TestContentWindow main(windows);
  main.shown = collection;
  TestViewController graphics{std::string(ViewBoxHelp::dataCollectionGraphicsView)};
  main.dataViewBox()->setPresentedViewController(&graphics);
  main.dataViewBox()->generateAssistantInfoText();
  // One window plays both parts here: its view box supplies the library's help and its shown
  // object the main collection.
  windows.library = &main;
  windows.main = &main;
  // A separate utility pane under test, not the one inside the window, so nothing has been set on
  // it yet.
  UtilityViewController utility(windows);
  AssistantViewController& assistant = utility.assistantViewController();
  DataPropertiesViewController& properties = utility.propertiesViewController();

  // Null equals the initial state, so the call returns without falling back to the library's help,
  // although a library window is there.
  utility.setRepresentedObject(nullptr);
  EXPECT_EQ(assistant.representedObject(), nullptr) << "nil again: nothing changes";

  const auto display = displayOf(group, "Shows the group");
  utility.setRepresentedObject(display.get());
  EXPECT_EQ(utility.representedObject(), display.get());
  // The one manager is split between the two parts: its view goes to the assistant, its stored
  // object to the properties.
  EXPECT_EQ(assistant.representedObject(), display->view());
  EXPECT_EQ(paragraphs(assistant.infoText())[1], QStringLiteral("Click: Shows the group"));
  EXPECT_EQ(properties.representedObject(), group);

  // The same manager again changes nothing, even what was set around it.
  assistant.setRepresentedObject(nullptr);
  utility.setRepresentedObject(display.get());
  EXPECT_EQ(assistant.representedObject(), nullptr);

  utility.setRepresentedObject(nullptr);
  // Going from a manager to null is a change, so the fallback runs: the assistant takes the
  // library window's box and the properties take the object shown by the main window.
  EXPECT_EQ(assistant.representedObject(), main.dataViewBox());
  EXPECT_EQ(paragraphs(assistant.infoText())[0], QStringLiteral("Table Header"));
  EXPECT_EQ(properties.representedObject(), collection);

  windows.main = nullptr;
  // The display is set again first, because null after null would be no change and the missing
  // main window would never be looked up.
  utility.setRepresentedObject(display.get());
  utility.setRepresentedObject(nullptr);
  EXPECT_EQ(properties.representedObject(), nullptr) << "no main window: nothing described";
}

// Spectrum views and chromatogram maps only present another object, so the properties describe the
// spectrum or chromatogram behind them; a group is described as itself.
TEST_F(UtilityPaneTest, SpectrumViewsAndMapsAreDescribedByTheirSpectrumAndChromatogram) {
  auto* spectrum = context().insertNewObject<SpectrumSingle>(SpectrumSingle::entityName).value();
  auto* spectrumView = context().insertNewObject<SpectrumView>(SpectrumView::entityName).value();
  spectrumView->setSpectrum(spectrum);
  Chromatogram* chromatogram = group->chromatograms().front();
  auto* map = context().insertNewObject<ChromatogramMap>("ChromatogramMap").value();
  map->setChromatogram(chromatogram);
  struct Case {
    ManagedObject* shown;
    ManagedObject* described;
  };
  for (const Case& c :
       {Case{spectrumView, spectrum}, Case{map, chromatogram}, Case{group, group}, Case{nullptr, nullptr}})
    EXPECT_EQ(UtilityViewController::describedObjectOf(RepresentedObject{.storedObject = c.shown}), c.described);
  // A represented object that holds a plain model and no stored object has nothing to describe.
  EXPECT_EQ(UtilityViewController::describedObjectOf(RepresentedObject::ofModel(std::make_shared<std::string>("text"))),
            nullptr);
}

TEST_F(UtilityPaneTest, ThePaneHoldsTheAssistantAboveThePropertiesAtEqualHeights) {
  TestContentWindows windows;
  UtilityViewController utility(windows);
  QWidget* view = utility.view();
  // An odd height cannot be halved evenly: 401 gives parts of 200 and 201, which is why the
  // heights may differ by 1 below.
  view->resize(260, 401);
  view->show();
  QApplication::processEvents();
  const QRect assistant = utility.assistantViewController().view()->geometry();
  const QRect properties = utility.propertiesViewController().view()->geometry();
  EXPECT_EQ(assistant.top(), 0);
  // QRect::bottom is the last row inside the rectangle, so bottom + 1 means that the parts touch
  // without a gap.
  EXPECT_EQ(properties.top(), assistant.bottom() + 1);
  // The 401 rows run from 0 to 400, so nothing is left over below the properties.
  EXPECT_EQ(properties.bottom(), 400);
  EXPECT_LE(std::abs(assistant.height() - properties.height()), 1);
  EXPECT_EQ(assistant.width(), 260);
  EXPECT_EQ(properties.width(), 260);
}

TEST_F(UtilityPaneTest, ThePropertiesShowTextOnABackgroundWhereEditableAndListsAsPopUps) {
  DataPropertiesViewController properties;
  // Declared after the controller and so destroyed before the model it observes.
  QAbstractItemModelTester tester(&properties.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  properties.setRepresentedObject(group);
  ArrayControllerModel& model = properties.model();
  ASSERT_EQ(model.rowCount(), 2);
  // Looked up by its identifier and then checked, since the index is used for every value cell
  // below.
  const int value = model.columnIndex(DataPropertiesViewController::attributeContentColumn);
  ASSERT_EQ(value, 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Name: "));
  EXPECT_EQ(model.index(0, value).data().toString(), QStringLiteral("Group of two"));
  EXPECT_EQ(model.index(0, value).data(CellKindRole).toInt(), static_cast<int>(CellKind::text));
  EXPECT_TRUE(model.flags(model.index(0, value)) & Qt::ItemIsEditable);
  EXPECT_EQ(model.index(0, value).data(Qt::BackgroundRole).value<QColor>(),
            NamedColors::color(NamedColor::textBackgroundColor));
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Chromatograms: "));
  EXPECT_EQ(model.index(1, value).data(CellKindRole).toInt(), static_cast<int>(CellKind::popUp));
  // The choices come in name order, although Run B was added to the group first.
  EXPECT_EQ(model.index(1, value).data(PopUpChoicesRole).toStringList(), (QStringList{"Run A", "Run B"}));
  // An invalid variant leaves the cell to the table's own background; only editable text gets the
  // text background.
  EXPECT_FALSE(model.index(1, value).data(Qt::BackgroundRole).isValid());

  // The same model is refilled for another kind of object, from two rows to four; its columns
  // stay, so value still fits.
  properties.setRepresentedObject(collection);
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.index(1, value).data().toString(), QStringLiteral("0"));
  EXPECT_FALSE(model.flags(model.index(1, value)) & Qt::ItemIsEditable) << "a property without attribute key";
  EXPECT_FALSE(model.index(1, value).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(model.index(9, value).isValid()) << "no cell past the rows";
}

// Row 0 is a text property and row 3 a number of the same object, so the test covers a write that
// is taken, texts that are refused and the recovery after a refusal.
TEST_F(UtilityPaneTest, AnEditWritesTheNameAndANumberCellRefusesTextThatIsNoNumber) {
  auto* norm = context().insertNewObject<NormIonGroup>("NormIonGroup").value();
  norm->setIonGroupName("Normaliser");
  norm->setNormTotalIonCount(5.0);
  DataPropertiesViewController properties;
  QAbstractItemModelTester tester(&properties.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  properties.setRepresentedObject(norm);
  ArrayControllerModel& model = properties.model();
  const int value = 1;
  // Makes sure row 3 is the number row before the edits below depend on it.
  ASSERT_EQ(model.index(3, 0).data().toString(), QStringLiteral("T. I. C. Norm Value.: "));

  ASSERT_TRUE(model.setData(model.index(0, value), QStringLiteral("Renamed"), Qt::EditRole));
  EXPECT_EQ(norm->ionGroupName(), "Renamed");
  // Four ways to be no usable number: letters, a value beyond the range of a double (which ends
  // near 1.8e308), the word for not-a-number, and empty text.
  for (const char* text : {"abc", "1e400", "nan", ""}) {
    model.setData(model.index(3, value), QString::fromLatin1(text), Qt::EditRole);
    EXPECT_EQ(norm->normTotalIonCount(), 5.0) << text;
    // The cell's tool tip carries the refusal, so the user can see why the old value 5.0 is still
    // there.
    EXPECT_FALSE(model.index(3, value).data(Qt::ToolTipRole).toString().isEmpty()) << text;
  }
  model.setData(model.index(3, value), QStringLiteral("7.5"), Qt::EditRole);
  EXPECT_EQ(norm->normTotalIonCount(), 7.5);
  EXPECT_FALSE(model.index(3, value).data(Qt::ToolTipRole).isValid()) << "the refusal goes with a good edit";
}

TEST_F(UtilityPaneTest, ADeletedObjectShowsNoPropertiesAndTakesNoEdits) {
  // Saved first, so that the deletion below concerns an object already in the store and not a
  // fresh insertion.
  ASSERT_TRUE(context().save().has_value());
  DataPropertiesViewController properties;
  QAbstractItemModelTester tester(&properties.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  properties.setRepresentedObject(group);
  ASSERT_EQ(properties.model().rowCount(), 2);
  ASSERT_TRUE(context().deleteObject(group).has_value());
  // Between the deletion and the next save the cell can still be asked for data, and it has to
  // answer with empty text.
  EXPECT_EQ(properties.model().index(0, 1).data().toString(), QString()) << "nothing read from a deleted object";
  EXPECT_FALSE(properties.model().setData(properties.model().index(5, 1), QStringLiteral("x"), Qt::EditRole));
  ASSERT_TRUE(context().save().has_value());
  // After the save the controller has let go of the object by itself, without a call from the
  // test.
  EXPECT_EQ(properties.representedObject(), nullptr);
  properties.setRepresentedObject(nullptr);
  // With no object set there are no rows at all.
  EXPECT_EQ(properties.model().rowCount(), 0);
}

}  // namespace
}  // namespace tessivane
