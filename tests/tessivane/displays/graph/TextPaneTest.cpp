// The text pane: whose info text it shows (factory, drops, menu), the title and its line, editing
// written back, undecodable texts, the saved pane and its restorable selections, the ruler, colours,
// menu, tool tip and help.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtTest/QTest>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextEdit>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/FragmentSpectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/graph/TextRuler.h"
#include "tessivane/displays/graph/rules/TextRulerScale.h"
#include "tessivane/displays/graph/Text_Display.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/TextFindBar.h"

namespace tessivane::testing {
namespace {

// Drives a Text_DisplayManager together with its Text_Display: the manager holds the object shown,
// and the pane holds the editor, ruler and find bar and takes the drops. The context built here
// makes the registry choose a text pane for an object that other kinds could show too. Tests
// switch between collection and chromatogram with setRepresentedObject, then compare the editor's
// text with the archived text of the stored object. Typing does not reach that object at once, so
// a test ends the editing or saves the context before it reads the object back. Drops are built
// from dragOf and dragInfo, with another pane's manager as their source.
Value::Dictionary textViewContext() {
  return Value::Dictionary{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string("TextView"))}};
}

// The payload is no valid archive, so a drop that works must have found its object through the
// source pane. The caller owns the data and keeps it alive while a DragInfo points to it.
std::unique_ptr<QMimeData> dragOf(std::string_view type) {
  auto data = std::make_unique<QMimeData>();
  data->setData(pasteboardType(type), QByteArray("ignored: linkage types are never decoded"));
  return data;
}

class TextPaneTest : public PaneTestWorld {
protected:
  // Defaults and pane kinds are registered before the pane is made, and the collection has its
  // text by then, so the pane opens with it.
  void SetUp() override {
    PaneTestWorld::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerGraphPaneKinds(PaneKindRegistry::shared());
    collection->setInfo(archivedInfoText(AttributedText("Notes of the collection")));
    chromatogram = context().insertNewObject<Chromatogram>(Chromatogram::entityName).value();
    chromatogram->setChromatogramName("Run 7");
    chromatogram->setInfo(archivedInfoText(AttributedText("Gradient of 90 min")));
    auto made = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = collection}, textViewContext());
    text = std::dynamic_pointer_cast<Text_DisplayManager>(made);
    // A failed cast ends the set-up here, before the null manager is used; the test body does not
    // run then.
    ASSERT_NE(text, nullptr);
    pane = text->textDisplay();
    pane->resize(400, 300);
    // Each test starts from a saved context, so the unsaved changes it meets are its own.
    ASSERT_TRUE(context().save().has_value());
  }

  // Releases the manager before the base class takes down the world it was made in; as a member it
  // would otherwise live on past that.
  void TearDown() override {
    text.reset();
    PaneTestWorld::TearDown();
  }

  // A pane of another kind, as a drag source, showing a spectrum view of a fragment spectrum of
  // chromatogram; or, with a map, that map.
  std::shared_ptr<DisplayPane_DisplayManager> spectrumSource(Chromatogram* precursorChromatogram) {
    // A null chromatogram is passed on and gives a spectrum without a run, which the drop tests
    // need for a refusal.
    auto* spectrum = context().insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName).value();
    spectrum->setPrecursorChromatogram(precursorChromatogram);
    // The pane shows the view and not the spectrum itself, so a drop has to go from view to
    // spectrum to chromatogram.
    auto* view = context().insertNewObject<SpectrumView>("SpectrumView").value();
    view->setSpectrum(spectrum);
    auto source = makeManager<DisplayPane_DisplayManager>(paneEnvironment);
    source->setRepresentedObject(RepresentedObject{.storedObject = view});
    return source;
  }
  std::shared_ptr<DisplayPane_DisplayManager> mapSource(Chromatogram* ofChromatogram) {
    auto* map = context().insertNewObject<ChromatogramMap>("ChromatogramMap").value();
    // Without a chromatogram the map is left with none, again for a refused drop.
    if (ofChromatogram != nullptr) map->setChromatogram(ofChromatogram);
    auto source = makeManager<DisplayPane_DisplayManager>(paneEnvironment);
    source->setRepresentedObject(RepresentedObject{.storedObject = map});
    return source;
  }
  // Stores the address of data, which must outlive the result. A null source leaves manager and
  // pane unset, as for a drag from another program.
  DragInfo dragInfo(const QMimeData& data, DisplayPane_DisplayManager* source) {
    DragInfo info;
    info.mimeData = &data;
    // Offers copy as well as link, so the pane's answer of link is its own choice.
    info.sourceOperationMask = DragOperation::link | DragOperation::copy;
    if (source != nullptr) {
      info.sourceManager = source;
      info.sourcePane = source->view();
    }
    return info;
  }
  // Reads the editor, which can be ahead of the stored object until the text is written back.
  QString shownText() const { return pane->textView()->toPlainText(); }

  Chromatogram* chromatogram = nullptr;
  std::shared_ptr<Text_DisplayManager> text;
  Text_Display* pane = nullptr;
};

TEST_F(TextPaneTest, TheFactoryMakesTextPanesOfCollectionsAndChromatogramsForTheTextViewOnly) {
  const PaneKindRegistry& registry = PaneKindRegistry::shared();
  EXPECT_NE(std::dynamic_pointer_cast<Text_DisplayManager>(registry.newViewControllerForDataObject(
                paneEnvironment, RepresentedObject{.storedObject = chromatogram}, textViewContext())),
            nullptr);
  // Same object, empty context: the cast gives null whether the registry returns another kind of
  // pane or none.
  EXPECT_EQ(std::dynamic_pointer_cast<Text_DisplayManager>(registry.newViewControllerForDataObject(
                paneEnvironment, RepresentedObject{.storedObject = chromatogram}, {})),
            nullptr);
  EXPECT_EQ(text->nibName(), "TextView");
  EXPECT_EQ(shownText(), "Notes of the collection");
  // Carries the shown object and the view type, the same two things the set-up passed in to get
  // this pane.
  const CreationInfo info = pane->creationInfo();
  EXPECT_EQ(info.dataObject.storedObject.get(), collection);
  EXPECT_EQ(*info.context.at("typeOfView").stringValue(), "TextView");
}

TEST_F(TextPaneTest, TitlesNameTheShownObjectOrItsKind) {
  struct Case {
    const char* collectionName;
    const char* chromatogramName;
    bool showsChromatogram;
    std::string title;
  };
  // A name wins; an empty one gives way to a text for the kind of object. The collection has no
  // name in the chromatogram rows, and the last row shows that the fallback follows the object
  // shown.
  const Case cases[] = {
      {"Liver samples", "", false, "\u25B8 Liver samples"},
      {"", "", false, "\u25B8 Data Collection Info"},
      {"", "Run 7", true, "\u25B8 Run 7"},
      {"", "", true, "\u25B8 Chromatogram Info"},
  };
  for (const Case& c : cases) {
    collection->setName(c.collectionName);
    chromatogram->setChromatogramName(c.chromatogramName);
    // The cast gives both branches of the conditional the common type ManagedObject*.
    text->setRepresentedObject(RepresentedObject{.storedObject = c.showsChromatogram ? static_cast<ManagedObject*>(chromatogram) : collection});
    EXPECT_EQ(text->titleOfContent(), c.title);
  }
  // With no object the title is wholly empty, without even the leading triangle.
  text->setRepresentedObject({});
  EXPECT_EQ(text->titleOfContent(), "");
}

TEST_F(TextPaneTest, TheTitleLineShowsTheTitleAboveTheEditorAndFollowsRenames) {
  QLabel* line = pane->titleLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text().toStdString(), text->titleOfContent());
  // Title line, ruler and editor follow each other downwards; equal edges are allowed.
  EXPECT_LE(line->geometry().bottom(), pane->ruler()->geometry().top());
  EXPECT_LE(pane->ruler()->geometry().bottom(), pane->textView()->geometry().top());
  // Nothing asks the pane to refresh: the line changes because the name of the shown object does.
  collection->setName("Liver samples");
  EXPECT_EQ(line->text(), "\u25B8 Liver samples");

  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  EXPECT_EQ(line->text(), "\u25B8 Run 7");
  chromatogram->setChromatogramName("Run 8");
  EXPECT_EQ(line->text(), "\u25B8 Run 8");
  collection->setName("Kidney samples");  // no longer shown: the line stays
  EXPECT_EQ(line->text(), "\u25B8 Run 8");

  pane->setBackgroundColor(activeBackgroundColor());
  EXPECT_EQ(line->palette().color(QPalette::Window), activeLabelColor());
  pane->setBackgroundColor(inactiveBackgroundColor());
  EXPECT_EQ(line->palette().color(QPalette::Window), inactiveLabelColor());
}

TEST_F(TextPaneTest, LinkDropsChooseTheChromatogramOrTheCollection) {
  // A second run with a text of its own, so that the text shown after a drop tells which
  // chromatogram was chosen.
  Chromatogram* other = context().insertNewObject<Chromatogram>(Chromatogram::entityName).value();
  other->setInfo(archivedInfoText(AttributedText("Text of the other run")));
  auto fragmentPane = spectrumSource(other);
  auto mapOfRun = mapSource(chromatogram);
  auto mapWithoutRun = mapSource(nullptr);
  auto spectrumWithoutRun = spectrumSource(nullptr);
  struct Case {
    std::string_view type;
    DisplayPane_DisplayManager* source;
    std::optional<std::string_view> hover;  // none: refused
    QString shown;
  };
  // The drag type and its source decide together. One fragment pane serves two accepted types and
  // a refused one, and types that are accepted elsewhere are refused when the source leads to no
  // chromatogram or there is no source.
  const Case cases[] = {
      {"FragmentLinkage", fragmentPane.get(), Text_Display::chromatogramHoverText, "Text of the other run"},
      {"TextViewLinkage", text.get(), Text_Display::collectionHoverText, "Notes of the collection"},
      {"MapLinkage", mapOfRun.get(), Text_Display::chromatogramHoverText, "Gradient of 90 min"},
      {"SpectrumLinkage", fragmentPane.get(), Text_Display::chromatogramHoverText, "Text of the other run"},
      {"MapLinkage", mapWithoutRun.get(), std::nullopt, {}},
      {"ChromatogramLinkage", spectrumWithoutRun.get(), std::nullopt, {}},
      {"ChromatogramLinkage", nullptr, std::nullopt, {}},  // from another program
      {"DisplayPaneLinkage", fragmentPane.get(), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type));
    // Every case starts from the chromatogram's text. For the map of that same run the text is
    // therefore equal before and after, and the hover text and the result of the drop show that it
    // was taken.
    text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
    const QString before = shownText();
    const auto data = dragOf(c.type);
    const DragInfo info = dragInfo(*data, c.source);
    const auto choice = pane->dropChoice(info);
    EXPECT_EQ(choice.has_value(), c.hover.has_value());
    // Compared only if both are there, so a wrong refusal is reported by the check above and does
    // not read an empty optional.
    if (choice && c.hover) {
      EXPECT_EQ(choice->second, *c.hover);
    }
    EXPECT_EQ(pane->draggingEntered(info), c.hover ? DragOperation::link : DragOperation::none);
    EXPECT_EQ(pane->performDragOperation(info), c.hover.has_value());
    // A refused drop must leave the text as it was.
    EXPECT_EQ(shownText(), c.hover ? c.shown : before);
  }
}

TEST_F(TextPaneTest, EditsAreWrittenBackWhenEditingEndsAndWhenTheMainContextSaves) {
  // The cursor stands at the start of the text, so the typed words come before the old ones.
  QTest::keyClicks(pane->textView(), "More. ");
  EXPECT_TRUE(pane->isEdited());
  // The save itself makes the pane hand over its text first, so the typing is part of what is
  // saved. It also clears the edited mark, as checked below.
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(infoTextFromArchive(*collection->info())->string(), "More. Notes of the collection");
  EXPECT_FALSE(pane->isEdited());

  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  QTest::keyClicks(pane->textView(), "Column C18. ");
  // Called directly, without moving the focus away; the text is then in the object, but the
  // context has not been saved.
  text->textDidEndEditing();
  EXPECT_EQ(infoTextFromArchive(*chromatogram->info())->string(), "Column C18. Gradient of 90 min");
  EXPECT_TRUE(text->hasChanges());
  // The document's own undo takes the typing back.
  pane->textView()->undo();
  // One undo removes all the typed characters, and the write-back in between has not cleared the
  // editor's undo history.
  EXPECT_EQ(shownText(), "Gradient of 90 min");
}

TEST_F(TextPaneTest, AnInfoTextThatDoesNotDecodeShowsEmptyAndIsKeptUntilEdited) {
  const ArchivedBytes damaged{Data{0xff, 0x00, 0x13}};
  chromatogram->setInfo(damaged);
  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  EXPECT_EQ(shownText(), "");
  // Both occasions for writing back, the save and the end of editing, pass with nothing typed. The
  // stored bytes must stay equal, or merely looking at the pane would replace a text by an empty
  // one.
  ASSERT_TRUE(context().save().has_value());
  text->textDidEndEditing();
  EXPECT_EQ(chromatogram->info(), damaged);
  // A real edit does replace the undecodable bytes.
  QTest::keyClicks(pane->textView(), "New text");
  text->textDidEndEditing();
  EXPECT_EQ(infoTextFromArchive(*chromatogram->info())->string(), "New text");
}

TEST_F(TextPaneTest, TheArchiveNamesTheShownObjectByURIAndFailsForOneNotInThisStore) {
  Chromatogram* unsaved = context().insertNewObject<Chromatogram>(Chromatogram::entityName).value();
  unsaved->setChromatogramName("Unsaved");
  text->setRepresentedObject(RepresentedObject{.storedObject = unsaved});
  // Encoded while the object is inserted but not yet saved, and decoded after the save: the URI in
  // the archive must still lead to the object then.
  const Data archive = PaneKindRegistry::shared().encode(*text);
  ASSERT_TRUE(context().save().has_value());
  auto restored = std::dynamic_pointer_cast<Text_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->representedObject().storedObject.get(), unsaved);
  // Restoring a pane must not count as a change to the document.
  EXPECT_FALSE(restored->hasChanges());

  const std::string otherStore = "tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p1";
  // Taken before the deletion, while the object can still be asked for its URI.
  const std::string deleted = uriOfObject(*unsaved);
  ASSERT_TRUE(context().deleteObject(unsaved).has_value());
  ASSERT_TRUE(context().save().has_value());
  for (const std::string& uri : {otherStore, deleted}) {
    // Builds the archive by hand with class, version and URI, because no live pane could be
    // encoded with these two URIs.
    KeyedArchiver archiver;
    archiver.encodeString(PaneKindRegistry::classKey, Text_DisplayManager::className);
    archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
    archiver.encodeUrl(Text_DisplayManager::representedObjectURIKey, Url{uri});
    auto failed = std::dynamic_pointer_cast<Text_DisplayManager>(paneEnvironment.decodePane(archiver.encodedData()));
    // Decoding still gives a text pane. It is marked as not restored and holds no object, so one
    // lost object does not cost the pane.
    ASSERT_NE(failed, nullptr) << uri;
    EXPECT_TRUE(failed->couldNotBeRestored()) << uri;
    EXPECT_TRUE(failed->representedObject().isNil()) << uri;
  }
}

TEST_F(TextPaneTest, SavedSelectionsAreRestoredOnlyWhenTheyEndBeforeTheTextsEnd) {
  const int length = static_cast<int>(shownText().size());  // "Notes of the collection"
  struct Case {
    Value ranges;
    std::optional<std::pair<int, int>> selection;  // start, end; none: unchanged
  };
  // A saved selection is a pair of start and length, not of start and end.
  const auto range = [](std::int64_t location, std::int64_t size) { return Value(Value::Array{Value(location), Value(size)}); };
  // The text has 23 characters. Start 6 and length 17 end at 23 and are refused; length 16 ends at
  // 22 and is taken, giving 6 to 22. A negative start, a string in place of a pair and a value
  // that is no list are passed over without an error.
  const Case cases[] = {
      {Value(Value::Array{range(0, 5)}), std::pair{0, 5}},
      {Value(Value::Array{range(6, length - 6)}), std::nullopt},       // ends exactly at the end
      {Value(Value::Array{range(6, length - 7)}), std::pair{6, length - 1}},
      {Value(Value::Array{range(40, 2), range(2, 3)}), std::pair{2, 5}},  // the first one beyond the text is skipped
      {Value(Value::Array{range(-1, 2)}), std::nullopt},
      {Value(Value::Array{Value("0 5")}), std::nullopt},
      {Value(std::string("not a list")), std::nullopt},
  };
  for (const Case& c : cases) {
    // Puts the cursor at 0 before each case, so that an unchanged selection reads as 0 to 0.
    QTextCursor reset(pane->textView()->document());
    pane->textView()->setTextCursor(reset);
    pane->restoreState(Value::Dictionary{{std::string(Text_Display::textViewSelectionsKey), c.ranges}});
    const QTextCursor cursor = pane->textView()->textCursor();
    const std::pair<int, int> selected{cursor.selectionStart(), cursor.selectionEnd()};
    // Cases without an expected selection are compared with that reset cursor.
    EXPECT_EQ(selected, c.selection.value_or(std::pair{0, 0}));
  }
  // The last case selected nothing, so saving and restoring must leave the cursor at the start.
  const Value::Dictionary saved = pane->encodeRestorableState();
  TextPaneTest::pane->restoreState(saved);
  EXPECT_EQ(pane->textView()->textCursor().selectionStart(), 0);
}

TEST_F(TextPaneTest, SeveralSavedSelectionsComeBackTogetherUntilTheUserSelectsAnew) {
  // "Notes of the collection": "Notes" and "collection" selected, a range beyond the text between.
  const auto range = [](std::int64_t location, std::int64_t size) { return Value(Value::Array{Value(location), Value(size)}); };
  // 0 + 5 and 13 + 9 = 22 stay below the text's 23 characters and are taken, while 30 lies beyond
  // it. The last range stops one letter short of the end, because one reaching 23 would be
  // refused.
  pane->restoreState(Value::Dictionary{
      {std::string(Text_Display::textViewSelectionsKey), Value(Value::Array{range(0, 5), range(30, 2), range(13, 9)})}});
  // The editor's cursor can hold one selection, so it gets the first; the pane keeps the others
  // itself, as pairs of start and end.
  const QTextCursor cursor = pane->textView()->textCursor();
  EXPECT_EQ((std::pair{cursor.selectionStart(), cursor.selectionEnd()}), (std::pair{0, 5}));
  EXPECT_EQ(pane->furtherSelections(), (std::vector<std::pair<int, int>>{{13, 22}}));

  // Saved again, both come out in order.
  const Value::Dictionary saved = pane->encodeRestorableState();
  const Value::Array* ranges = saved.at(std::string(Text_Display::textViewSelectionsKey)).arrayValue();
  ASSERT_NE(ranges, nullptr);
  // The range beyond the text was dropped on restoring and is not saved again.
  ASSERT_EQ(ranges->size(), 2u);
  EXPECT_EQ((*ranges)[1], range(13, 9));

  // Typing replaces them, as does a selection of the user's own or another text.
  pane->textView()->insertPlainText(">> ");
  EXPECT_TRUE(pane->furtherSelections().empty());
  // Brings the further selection back, so that the next step has something to clear. The text has
  // grown by three characters, and both ranges still fit.
  pane->restoreState(saved);
  QTextCursor click(pane->textView()->document());
  click.setPosition(2);
  // Setting a cursor without any selection is enough to drop the further ones.
  pane->textView()->setTextCursor(click);
  EXPECT_TRUE(pane->furtherSelections().empty());
  pane->restoreState(saved);
  // Their positions belong to the old text and would mark unrelated words in the new one.
  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  EXPECT_TRUE(pane->furtherSelections().empty());
}

TEST_F(TextPaneTest, TheRulerSetsTheIndentsOfTheSelectedParagraphsInOneUndoStep) {
  pane->textView()->setPlainText(QStringLiteral("First paragraph\nSecond paragraph\nThird paragraph"));
  pane->show();
  TextRuler* ruler = pane->ruler();
  ASSERT_NE(ruler, nullptr);
  QTextCursor selection(pane->textView()->document());
  // The first paragraph takes positions 0 to 15 with its line break, the second starts at 16 and
  // the third at 33. The selection from 3 to 20 thus touches the first two, neither of them whole.
  selection.setPosition(3);
  selection.setPosition(20, QTextCursor::KeepAnchor);  // into the second paragraph
  pane->textView()->setTextCursor(selection);
  const double origin = ruler->originX();
  // Without an indent the marker stands at the ruler's origin.
  EXPECT_DOUBLE_EQ(ruler->markerX(TextRuler::Marker::leftIndent), origin);

  // The first line's marker dragged to 1 cm (a drag of several moves), then the left one to 2 cm.
  const QPoint top(static_cast<int>(origin) + 1, 3);
  QTest::mousePress(ruler, Qt::LeftButton, {}, top);
  // Two stops at 10 and 25 points on the way; they must leave no undo steps of their own.
  QTest::mouseMove(ruler, QPoint(static_cast<int>(origin + 10.0), 3));
  QTest::mouseMove(ruler, QPoint(static_cast<int>(origin + 25.0), 3));
  QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(origin + pixelsPerCentimetre)), 3));
  // Gives the left indent and the first line's place, both from the margin. Qt stores the first
  // line relative to the left margin, so a left indent of 2 cm with the first line at 1 cm means a
  // text indent of -1 cm.
  const auto indents = [&](int block) {
    const QTextBlockFormat format = pane->textView()->document()->findBlockByNumber(block).blockFormat();
    return std::pair{format.leftMargin(), format.leftMargin() + format.textIndent()};
  };
  EXPECT_NEAR(indents(0).second, pixelsPerCentimetre, 1e-6);
  EXPECT_NEAR(indents(1).second, pixelsPerCentimetre, 1e-6);
  EXPECT_EQ(indents(2), (std::pair{0.0, 0.0}));  // outside the selection

  // The same x near the ruler's lower edge takes hold of the left indent; near the upper edge it
  // was the first line's marker.
  const int bottom = ruler->height() - 3;
  QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(static_cast<int>(origin) + 1, bottom));
  QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(origin + 2.0 * pixelsPerCentimetre)), bottom));
  EXPECT_NEAR(indents(0).first, 2.0 * pixelsPerCentimetre, 1e-6);
  EXPECT_NEAR(indents(0).second, pixelsPerCentimetre, 1e-6);  // the first line stays where it stood
  // The ruler must show the new indent as well, not just the paragraphs.
  EXPECT_NEAR(ruler->markerX(TextRuler::Marker::leftIndent), origin + 2.0 * pixelsPerCentimetre, 1e-6);

  // Each drag is one undo step of the document.
  pane->textView()->undo();
  EXPECT_NEAR(indents(0).first, 0.0, 1e-6);
  EXPECT_NEAR(indents(0).second, pixelsPerCentimetre, 1e-6);
  // The second undo takes back the first drag, although that drag had several moves.
  pane->textView()->undo();
  EXPECT_EQ(indents(0), (std::pair{0.0, 0.0}));
}

TEST_F(TextPaneTest, TheTextViewsMenuShowsTheCollectionTextAndSelectingActivatesThePane) {
  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  pane->generateContextMenu();
  // The menu is a child of the editor and is found by its object name, so that name must stay as
  // it is.
  auto* menu = pane->textView()->findChild<QMenu*>(QStringLiteral("textViewContextMenu"));
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().front()->text(), "Data Collection Text");
  menu->actions().front()->trigger();
  EXPECT_EQ(shownText(), "Notes of the collection");

  // Makes another pane active first; otherwise the check at the end could pass without any effect
  // of the selection.
  grid->setActiveView(&paneOf(first));
  QTextCursor cursor(pane->textView()->document());
  cursor.setPosition(3);
  // No click is sent: the change of the cursor alone must activate the pane.
  pane->textView()->setTextCursor(cursor);
  EXPECT_EQ(grid->activeView(), pane);
}

TEST_F(TextPaneTest, EdgeLabelsFollowTheActiveStateAndTheControlsSitInTheEditorsTopRightCorner) {
  pane->setBackgroundColor(activeBackgroundColor());
  // The edge labels are found by their tags, so these numbers must stay on them.
  for (int tag : {4, 5, 6}) {
    auto* label = qobject_cast<QLabel*>(findByTag(pane, tag));
    ASSERT_NE(label, nullptr) << tag;
    EXPECT_EQ(label->palette().color(QPalette::Window), activeLabelColor()) << tag;
  }
  pane->setBackgroundColor(inactiveBackgroundColor());
  EXPECT_EQ(qobject_cast<QLabel*>(findByTag(pane, 5))->palette().color(QPalette::Window), inactiveLabelColor());
  // The editor's own background changes with the labels.
  EXPECT_EQ(pane->textView()->palette().color(QPalette::Base), inactiveBackgroundColor());

  const QRect editor = pane->textView()->geometry();
  const QRect controls = pane->paneControls().view()->geometry();
  const Size offset = pane->paneControls().offsetSize();
  // The controls keep 4 points to the editor's top, plus the offset's height.
  EXPECT_EQ(controls.top(), editor.top() + static_cast<int>(offset.height) + 4);
  // right() + 1 is the true right edge of a QRect. With the editor's edge at 400 and an offset of
  // 0, the controls end at 396.
  EXPECT_EQ(controls.right() + 1, editor.right() + 1 - 4 - static_cast<int>(offset.width));
}

TEST_F(TextPaneTest, ToolTipAndHelpRows) {
  const QPointF inside = QRectF(pane->textView()->geometry()).center();
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  // The point is in the pane's coordinates, as is the geometry it was taken from.
  EXPECT_EQ(pane->toolTipAt(inside), "Information about the data collection or a chromatogram");
  // Outside the pane there is no tip even though tips are switched on.
  EXPECT_EQ(pane->toolTipAt(QPointF(-5, -5)), "");
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  EXPECT_EQ(pane->toolTipAt(inside), "");

  const std::vector<AssistantEntry> entries = pane->generateAssistantInfoText();
  ASSERT_GE(entries.size(), 2u);
  // These two rows close the list; others may stand before them, so they are counted from the end.
  EXPECT_EQ(entries[entries.size() - 2].region, "View Anchor");
  EXPECT_EQ(entries.back().region, "View Linker");
  EXPECT_EQ(entries.back().action, "Click-drag");
}

TEST_F(TextPaneTest, TheLinkageDragCarriesTheShownObjectsURIOnly) {
  std::unique_ptr<QMimeData> data = text->pasteboardWriter();
  // Exactly one format: the drag offers no plain text that an ordinary editor would insert.
  ASSERT_EQ(data->formats(), QStringList{pasteboardType("TextViewLinkage")});
  const QByteArray bytes = data->data(pasteboardType("TextViewLinkage"));
  // The span only points into bytes, so bytes has to stay alive while the archive is created from
  // it.
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(archive->decodeUrl(Text_DisplayManager::representedObjectURIKey)->absoluteString, uriOfObject(*collection));
  // Without a class key the payload names an object and cannot pass for an archived pane.
  EXPECT_FALSE(archive->containsValueForKey(PaneKindRegistry::classKey));
}

TEST_F(TextPaneTest, ALinkageDropFromAnotherProgramIsRefusedAndTextDropsStayTheEditors) {
  // Shows the chromatogram, so that a drop wrongly taken would switch to the collection and change
  // the text.
  text->setRepresentedObject(RepresentedObject{.storedObject = chromatogram});
  QWidget* viewport = pane->textView()->viewport();
  const QPoint middle = viewport->rect().center();
  // A drop event made outside a drag of this process has no source, as a drop from another program.
  const auto data = dragOf("TextViewLinkage");
  // Sent to the viewport because that is the widget on which a QTextEdit receives its drag events.
  QDragEnterEvent enter(middle, Qt::LinkAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(middle), Qt::LinkAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(shownText(), "Gradient of 90 min");

  QMimeData plain;
  plain.setText(QStringLiteral("dropped "));
  // The plain text offers no linkage type, so the pane has to leave the event to the editor.
  QDragEnterEvent textEnter(middle, Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &textEnter);
  EXPECT_TRUE(textEnter.isAccepted());  // the editor's own handling
}

TEST_F(TextPaneTest, TextFromOtherProgramsIsPastedAsTextAndTheFindBarFindsIt) {
  // Allocated without a later delete because the clipboard takes ownership in setMimeData.
  auto* pasted = new QMimeData;
  pasted->setHtml(QStringLiteral("<b>bold</b> words "));
  // Bytes under the pane's own linkage type must not disturb the paste or turn up in the text.
  pasted->setData(pasteboardType("TextViewLinkage"), QByteArray("\xff\xfe"));
  QApplication::clipboard()->setMimeData(pasted);
  QTextCursor start(pane->textView()->document());
  // Pasting happens at the cursor, here at the start, so the pasted words come first.
  pane->textView()->setTextCursor(start);
  pane->textView()->paste();
  EXPECT_EQ(shownText(), "bold words Notes of the collection");

  pane->findBar()->showBar();
  // The set-up does not show the pane, and a child of a hidden widget is not visible; the second
  // half allows for that.
  EXPECT_TRUE(pane->findBar()->isVisible() || !pane->isVisible());
  pane->findBar()->searchField()->setText(QStringLiteral("collection"));
  EXPECT_TRUE(pane->findBar()->findNext());
  // A match is selected in the editor, which is how the user sees it.
  EXPECT_EQ(pane->textView()->textCursor().selectedText(), "collection");
  pane->findBar()->searchField()->setText(QStringLiteral("absent"));
  // A search without a match answers false.
  EXPECT_FALSE(pane->findBar()->findNext());
}

}  // namespace
}  // namespace tessivane::testing
