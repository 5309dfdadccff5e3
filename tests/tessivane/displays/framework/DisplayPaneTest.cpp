// Tests of the display pane: its controls and their hit order, the context menu and its
// validation, hiding and focusing with Undo and Redo, removal, magnification, location, content
// information, copying as PDF, the drags the controls start and the zoom window on "z".
#include <cmath>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableView>

#include "platform/core/UndoManager.h"
#include "stored/IonGroup.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

// A pane that records the drags its controls start instead of running them.
class DragRecordingPane : public DisplayPane {
public:
  // Holds copies of the drag's properties and not the drag data itself, because startDrag owns the
  // QMimeData and destroys it when it returns.
  struct Started {
    QStringList formats;
    QSize imageSize;
    bool linkDrag = false;
  };
  std::vector<Started> started;

protected:
  // Does not call the base class, so no drag loop starts and a simulated click returns at once.
  // The entries stand in the order in which the controls were clicked.
  void startDrag(std::unique_ptr<QMimeData> data, const QImage& image, QPointF, bool linkDrag) override {
    started.push_back({data->formats(), image.size(), linkDrag});
  }
};

class DragRecordingManager : public NotePane_DisplayManager {
protected:
  // Each view of this manager is a DragRecordingPane, which is what makes the static_cast of
  // view() in the drag test valid.
  DisplayPane* makeView() override { return new DragRecordingPane(); }
};

// A pane whose replacement shows the same note pane again.
class RegeneratingPane : public DisplayPane {
public:
  // Passes on the old pane's represented object together with the note pane context. The
  // regeneration test relies on this: it compares the replacement's model with the old one by
  // pointer.
  CreationInfo creationInfo() const override { return {displayManager()->representedObject(), notePaneContext()}; }
};

class RegeneratingManager : public NotePane_DisplayManager {
protected:
  DisplayPane* makeView() override { return new RegeneratingPane(); }
};

using DisplayPaneTest = PaneTestWorld;

TEST_F(DisplayPaneTest, ControlsSitInTheTopRightCornerAndAreHitInOrder) {
  DisplayPane& pane = paneOf(first);
  // Two panes share the width of 600, and the slider band takes its part of the height. The fixed
  // points below depend on this width: the controls are 35 wide and end at 263 + 35 = 298, two
  // short of the pane's right edge.
  ASSERT_EQ(pane.size(), QSize(300, 400 - DataCollectionGraphicsView::sliderBandHeight));
  EXPECT_EQ(pane.paneControls().view()->geometry(), QRect(263, 2, 35, 26));
  // Points are in the pane's coordinates, not in those of the controls' view. At x = 289 the mover
  // (y = 7) stands above the linker (y = 20); the unlinker's place is to the left of the linker,
  // at x = 270.
  EXPECT_EQ(pane.paneControls().elementAt(QPointF(289, 7)), PaneControlDrawingSource::moverKey);
  EXPECT_EQ(pane.paneControls().elementAt(QPointF(289, 20)), PaneControlDrawingSource::linkerKey);
  // Without links the unlinker is not there: a click on its place is no hit, yet it activates.
  EXPECT_EQ(pane.paneControls().elementAt(QPointF(270, 20)), std::string_view());
  EXPECT_EQ(grid->activeView(), &pane) << "the first pane of the first row is active when the grid is shown";
  // The other pane has to be active first, otherwise the click below could not show that it
  // activates this one.
  grid->setActiveView(&paneOf(second));
  EXPECT_FALSE(pane.paneControls().mouseClick(QPointF(270, 20)));
  EXPECT_EQ(grid->activeView(), &pane);
  EXPECT_EQ(pane.backgroundColor(), activeBackgroundColor());
  EXPECT_EQ(paneOf(second).backgroundColor(), inactiveBackgroundColor());

  // The offset is measured from the top right corner. The right margin becomes 300 - 255 - 35 = 10
  // and the top margin 14, each four more than the offset given here.
  pane.paneControls().setOffsetSize(Size{6.0, 10.0});
  EXPECT_EQ(pane.paneControls().view()->geometry(), QRect(255, 14, 35, 26));
  pane.paneControls().remove();
  EXPECT_EQ(pane.paneControls().view(), nullptr);
  EXPECT_FALSE(pane.paneControls().mouseClick(QPointF(289, 7)));
  pane.paneControls().setToolTipForViewLinker(QStringLiteral("nothing to set"));  // does nothing without controls
}

TEST_F(DisplayPaneTest, TheMoverAndTheLinkerStartTheirDrags) {
  auto manager = makeManager<DragRecordingManager>(paneEnvironment);
  // Without a location the pane is added to the row as its third. At a window width of 900 each
  // pane is again 300 wide, so the control points of a 300 wide pane hold here too.
  arrangement->insertViewController(manager, std::nullopt);
  auto& pane = static_cast<DragRecordingPane&>(*manager->view());
  window->resize(900, 400);
  ASSERT_EQ(pane.width(), 300);
  EXPECT_TRUE(pane.paneControls().mouseClick(QPointF(289, 7)));
  EXPECT_TRUE(pane.paneControls().mouseClick(QPointF(289, 20)));
  // One entry per click, the mover's first. The two drags differ in their pasteboard type and in
  // the link flag, which is how a drop target can tell moving a pane from linking it.
  ASSERT_EQ(pane.started.size(), 2u);
  EXPECT_EQ(pane.started[0].formats, QStringList{pasteboardType("DisplayPaneView")});
  EXPECT_EQ(pane.started[0].imageSize, QSize(35, 35));
  EXPECT_FALSE(pane.started[0].linkDrag);
  EXPECT_EQ(pane.started[1].formats, QStringList{pasteboardType("DisplayPaneLinkage")});
  EXPECT_EQ(pane.started[1].imageSize.width(), 25);
  EXPECT_TRUE(pane.started[1].linkDrag);
}

TEST_F(DisplayPaneTest, TheContextMenuAppendsItsItemsAfterASeparatorOnlyWhenNeeded) {
  DisplayPane& pane = paneOf(first);
  QMenu empty;
  pane.addToContextMenu(&empty);
  // An empty menu gets the five items alone. With one item already there the count below is 1 + 1
  // separator + 5 = 7, and the separator stands at index 1, right after the caller's item.
  ASSERT_EQ(empty.actions().size(), 5);
  EXPECT_FALSE(empty.actions()[0]->isSeparator());
  QStringList titles;
  for (QAction* action : empty.actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Hide", "Focus", "Unfocus", "New Collection Window", "Delete"}));

  QMenu withItems;
  withItems.addAction(QStringLiteral("Pane's own"));
  pane.addToContextMenu(&withItems);
  ASSERT_EQ(withItems.actions().size(), 7);
  EXPECT_TRUE(withItems.actions()[1]->isSeparator());
  EXPECT_EQ(pane.addToContextMenu(nullptr), nullptr);

  EXPECT_TRUE(pane.validateMenuItem(DisplayPane::hideViewSelector));
  // Unfocus is offered only while some pane is hidden. Hiding the first pane below turns it on for
  // the second one, which shows that the check looks at the whole grid and not at the pane asked.
  EXPECT_FALSE(pane.validateMenuItem(DisplayPane::unfocusViewSelector));
  pane.hideView();
  EXPECT_TRUE(paneOf(second).validateMenuItem(DisplayPane::unfocusViewSelector));
  EXPECT_TRUE(paneOf(second).validateMenuItem(DisplayPane::newWindowSelector));

  DisplayPane loose;  // without a grid: hiding and focusing are not offered
  EXPECT_FALSE(loose.validateMenuItem(DisplayPane::hideViewSelector));
  EXPECT_FALSE(loose.validateMenuItem(DisplayPane::focusViewSelector));
}

TEST_F(DisplayPaneTest, HideIsUndoneAndRedoneThroughTheGridsUndoManager) {
  DisplayPane& pane = paneOf(first);
  // The pane to be hidden is made the active one, so that hiding it must pass the active state on
  // to another pane.
  grid->setActiveView(&pane);
  UndoManager& undo = grid->undoManager();
  pane.hideView();
  EXPECT_EQ(visibleCount(), 1u);
  // A hidden pane stands in no visible row, which its location reports as x = -1.
  EXPECT_EQ(pane.viewLocationInWindow(), (Point{-1.0, 0.0}));
  EXPECT_EQ(grid->activeView(), &paneOf(second));  // a neighbour became active
  // Hiding leaves a picture of the pane in its manager.
  EXPECT_FALSE(first->imageRepresentation().isNull());
  EXPECT_EQ(undo.undoActionName(), "Hide View");

  // The action is sent to the second pane because the first is hidden. Any visible pane of the
  // grid reaches the same undo manager, whichever pane the step belongs to.
  ASSERT_TRUE(sendAction(MainMenu::undoSelector, nullptr, nullptr, &paneOf(second)));
  EXPECT_EQ(visibleCount(), 2u);
  EXPECT_EQ(undo.redoActionName(), "Hide View");
  ASSERT_TRUE(sendAction(MainMenu::redoSelector, nullptr, nullptr, &paneOf(second)));
  EXPECT_EQ(visibleCount(), 1u);
  EXPECT_EQ(undo.undoActionName(), "Hide View");
  undo.undo();
  EXPECT_EQ(visibleCount(), 2u);
  // Hiding was the only step and it has been undone, so the Undo item must be off.
  EXPECT_FALSE(validateAction(MainMenu::undoSelector, &paneOf(second)));
}

TEST_F(DisplayPaneTest, FocusHidesTheOthersAndUndoShowsThemAgain) {
  auto third = addNotePane("third");
  DisplayPane& pane = paneOf(second);
  pane.focusView();
  // Focusing hides two panes but is a single undo step: one undo goes from 1 visible pane back to
  // 3, and one redo returns to 1.
  EXPECT_EQ(visibleCount(), 1u);
  EXPECT_EQ(grid->undoManager().undoActionName(), "Focus View");
  grid->undoManager().undo();
  EXPECT_EQ(visibleCount(), 3u);
  grid->undoManager().redo();
  EXPECT_EQ(visibleCount(), 1u);
  pane.unfocusView();  // no undo of its own
  EXPECT_EQ(visibleCount(), 3u);
  // Hiding and showing directly must cancel out, leaving the count at 3.
  paneOf(third).hideView();
  paneOf(third).showView();
  EXPECT_EQ(visibleCount(), 3u);
}

TEST_F(DisplayPaneTest, DeleteAndCutRemoveThePaneWithUndoAndASecondRemovalDoesNothing) {
  DisplayPane& pane = paneOf(second);
  ASSERT_TRUE(sendAction(MainMenu::deleteSelector, nullptr, nullptr, &pane));
  EXPECT_EQ(visibleCount(), 1u);
  // Removal both detaches the manager from its parent and takes it out of the rows. The fixture's
  // pointer still holds the manager, so it can be asked afterwards.
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()).x, PaneGeometry::notFoundLocation);
  pane.removeDisplay();  // removed already
  EXPECT_EQ(visibleCount(), 1u);

  // One undo is enough to bring the pane back, so the second removal put no empty step on top of
  // the real one. The pane returns to its old column and finds its collection again.
  grid->undoManager().undo();
  EXPECT_EQ(visibleCount(), 2u);
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()), (Point{1.0, 0.0}));
  EXPECT_EQ(second->dataCollection(), collection);

  paneOf(first).cut();
  EXPECT_EQ(visibleCount(), 1u);
  // The rows leave no gap: with the first pane cut, the second moves from column 1 to column 0.
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()), (Point{0.0, 0.0}));
}

TEST_F(DisplayPaneTest, ANestedPaneActsAsPartOfItsOuterPane) {
  DisplayPane& outer = paneOf(first);
  // The outer pane is the Qt parent and so deletes the inner one. The parent chain is also what
  // leads from a nested pane to the viewer pane that stands in the grid.
  auto* inner = new DisplayPane(&outer);
  inner->setGeometry(10, 10, 100, 100);
  EXPECT_EQ(inner->tessivaneViewerDisplayPane(), &outer);
  // A nested pane has no place of its own and answers with that of its outer pane, here column 0.
  EXPECT_EQ(inner->viewLocationInWindow(), (Point{0.0, 0.0}));
  EXPECT_EQ(paneOf(second).viewLocationInWindow(), (Point{1.0, 0.0}));
  DisplayPane loose;
  EXPECT_TRUE(PaneGeometry::isNotFound(loose.viewLocationInWindow()));

  // The requested factor 9 is limited to 4 and lands on the outer pane, while the inner pane's own
  // factor stays at 1.
  inner->paneMagnification().magnifyWithEvent(9.0, QPointF(50, 50));  // the viewer pane magnifies
  EXPECT_DOUBLE_EQ(outer.paneMagnification().factor(), 4.0);
  EXPECT_DOUBLE_EQ(inner->paneMagnification().factor(), 1.0);
}

TEST_F(DisplayPaneTest, MagnificationAndScrolling) {
  window->resize(600, 400 + DataCollectionGraphicsView::sliderBandHeight);  // panes of 300 x 400
  DisplayPane& pane = paneOf(first);
  pane.paneMagnification().scrollWheel(20.0, 20.0);  // not magnified: nothing
  EXPECT_EQ(pane.bounds(), (Rect{0.0, 0.0, 300.0, 400.0}));
  // The factor 10 is limited to 4, so the visible part is 300 / 4 = 75 by 400 / 4 = 100. The given
  // point keeps its relative place in the pane: the origin is 100 - 100 / 4 = 75 and 40 - 40 / 4 =
  // 30.
  pane.paneMagnification().setCenteredAtPoint(10.0, Point{100.0, 40.0});
  EXPECT_DOUBLE_EQ(pane.paneMagnification().factor(), 4.0);
  EXPECT_EQ(pane.bounds(), (Rect{75.0, 30.0, 75.0, 100.0}));
  // NaN compares false with both limits, so a plain clamp would let it through and spoil the
  // bounds. The request is ignored and the factor stays at 4.
  pane.paneMagnification().setCenteredAtPoint(std::nan(""), Point{0.0, 0.0});
  EXPECT_DOUBLE_EQ(pane.paneMagnification().factor(), 4.0);
  // The visible part cannot leave the pane. From the origin (75, 30) this scroll would go far past
  // the left and lower edges, so both coordinates stop at 0.
  pane.paneMagnification().scrollWheel(1000.0, -1000.0);
  EXPECT_EQ(pane.bounds(), (Rect{0.0, 0.0, 75.0, 100.0}));
  // A factor below 1 is raised to 1, which shows the whole pane whatever the centre is.
  pane.paneMagnification().setCenteredAtPoint(0.5, Point{100.0, 40.0});
  EXPECT_EQ(pane.bounds(), (Rect{0.0, 0.0, 300.0, 400.0}));
}

TEST_F(DisplayPaneTest, InfoTextsDescribeTheContent) {
  DisplayPane& pane = paneOf(first);
  // The text depends on which fields are filled: a kind brings the "Displayed:" form, a name alone
  // the "Content name:" form, and with neither the text is empty and has no bare label.
  struct Case {
    const char* kind;
    const char* name;
    const char* info;
  };
  for (const Case& c : {Case{"", "Run 7", "Content name: Run 7"}, Case{"Chromatogram", "Run 7", "Displayed:Chromatogram, name: Run 7"},
                        Case{"", "", ""}}) {
    first->kind = c.kind;
    first->name = c.name;
    EXPECT_EQ(pane.info(), c.info);
  }
  EXPECT_EQ(pane.generateAssistantInfoText(),
            (std::vector<AssistantEntry>{{"View", "Press z", "Zooms the entire view to window size as long as z is held."}}));
  EXPECT_EQ(pane.composeInfoTextForRegion("View"), "See \"Assistant: View\" for actions");
  // Without a text no popover is created. Once one exists, closing only hides it, so infoPopover()
  // still returns it after closePopover().
  pane.displayPopoverInfoWith(std::nullopt);
  EXPECT_EQ(pane.infoPopover(), nullptr);
  pane.displayPopoverInfoWith(QStringLiteral("Drop to link the views"));
  ASSERT_NE(pane.infoPopover(), nullptr);
  EXPECT_TRUE(pane.infoPopover()->windowFlags().testFlag(Qt::ToolTip));
  pane.closePopover();
  EXPECT_FALSE(pane.infoPopover()->isVisible());
}

TEST_F(DisplayPaneTest, CopyPutsPdfAndPngOnTheClipboardAndRestoresThePane) {
  DisplayPane& pane = paneOf(first);
  window->show();
  // Taken before the copy, since the colour and the controls may look different in the copied
  // picture but must be as before in the pane afterwards.
  const QColor before = pane.backgroundColor();
  pane.copy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
  EXPECT_FALSE(copied->data(QStringLiteral("image/png")).isEmpty());
  EXPECT_EQ(pane.backgroundColor(), before);
  EXPECT_FALSE(pane.paneControls().view()->isHidden());
}

TEST_F(DisplayPaneTest, ZHeldShowsACopyOfThePaneInTheZoomWindowAndReleasingClosesIt) {
  DisplayPane& pane = paneOf(first);
  window->show();
  // Sent straight to the pane, so the test does not depend on keyboard focus. sendEvent returns
  // after the event is handled, and the zoom window is already open by then.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
  QApplication::sendEvent(&pane, &press);
  ASSERT_TRUE(pane.paneZoomWindow().isOpen());
  QWidget* zoomWindow = pane.paneZoomWindow().window();
  ASSERT_NE(zoomWindow, nullptr);
  EXPECT_TRUE(zoomWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
  // The zoom window must not take the focus: the release of z has to reach the pane that got the
  // press, or the window would stay open.
  EXPECT_TRUE(zoomWindow->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  auto* zoomGrid = dynamic_cast<PaneGridHost*>(pane.paneZoomWindow().controller()->graphicsViewController());
  ASSERT_NE(zoomGrid, nullptr);
  ASSERT_EQ(zoomGrid->visibleViewControllersArray().size(), 1u);
  auto shown = std::dynamic_pointer_cast<NotePane_DisplayManager>(zoomGrid->visibleViewControllersArray().front());
  ASSERT_NE(shown, nullptr);
  // The zoom window shows another manager, not the pane's own. The suffix in its note shows that
  // it took over the state of the first one, but the links stay behind.
  EXPECT_NE(shown.get(), first.get());
  EXPECT_EQ(shown->note(), "first (taken over)");
  EXPECT_EQ(shown->numberOfLinks(), 0u);
  EXPECT_EQ(shown->dataCollection(), collection);

  // The last argument marks the event as auto-repeat. A held key sends such presses and releases
  // all the time; taking one of these releases for a real one would close the window while z is
  // still down.
  QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), true);
  QApplication::sendEvent(&pane, &repeated);
  QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), true);
  QApplication::sendEvent(&pane, &repeatedRelease);
  EXPECT_EQ(pane.paneZoomWindow().window(), zoomWindow);  // auto-repeat changes nothing

  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
  QApplication::sendEvent(&pane, &release);
  EXPECT_FALSE(pane.paneZoomWindow().isOpen());
  EXPECT_EQ(pane.paneZoomWindow().window(), nullptr);
}

TEST_F(DisplayPaneTest, TheZoomViewButtonFollowsTheZoomWhoseStartAndEndDiscardTheBar) {
  DisplayPane& pane = paneOf(first);
  window->show();
  // Declared before the subscription whose callback refers to it, so it is destroyed after the
  // subscription.
  int discards = 0;
  Subscription watch = pane.observeTouchBar([&discards] { ++discards; });
  // Asks for the bar anew on each call. A bar kept from before would be out of date, because the
  // start and the end of a zoom discard it.
  const auto zoomViewAction = [&pane] {
    return pane.touchBarMakeItemForIdentifier(*pane.touchBar(), TouchBarIdentifiers::zoomView)->action;
  };
  EXPECT_EQ(pane.touchBar()->customizationIdentifier, "com.Tessivane.Touchbar.DisplayPane");
  EXPECT_EQ(zoomViewAction(), "zoom:");

  ASSERT_TRUE(sendAction("zoom:", nullptr, nullptr, &pane));
  ASSERT_TRUE(pane.paneZoomWindow().isOpen());
  EXPECT_EQ(discards, 1);
  // This check must come before zoomViewAction, which calls touchBar() and thereby makes the pane
  // build a new bar.
  EXPECT_FALSE(pane.hasTouchBar());
  EXPECT_EQ(zoomViewAction(), "endZoom:");
  sendAction("zoom:", nullptr, nullptr, &pane);  // a second click while the window still grows
  EXPECT_EQ(discards, 1);

  ASSERT_TRUE(sendAction("endZoom:", nullptr, nullptr, &pane));  // during the animation
  EXPECT_FALSE(pane.paneZoomWindow().isOpen());
  EXPECT_EQ(pane.paneZoomWindow().window(), nullptr);
  EXPECT_EQ(discards, 2);
  EXPECT_EQ(zoomViewAction(), "zoom:");

  pane.paneZoomWindow().close();  // without a zoom window: the flag, the manager and the bar all the same
  EXPECT_FALSE(pane.paneZoomWindow().isOpen());
  EXPECT_EQ(discards, 3);
  QTest::qWait(int(PaneZoomWindow::animationSeconds * 1000) + 50);  // the ended animation left nothing running
}

TEST_F(DisplayPaneTest, ZoomStepsOfTheStripStayBetweenOneAndFour) {
  window->resize(600, 400 + DataCollectionGraphicsView::sliderBandHeight);  // panes of 300 x 400
  DisplayPane& pane = paneOf(first);
  // Ten steps are more than the way to the limit takes, so the last ones must still be handled but
  // change nothing.
  for (int step = 0; step < 10; ++step) ASSERT_TRUE(sendAction("zoomXIn:", nullptr, nullptr, &pane));
  EXPECT_DOUBLE_EQ(pane.paneMagnification().factor(), 4.0);
  // The y axis points up, so y + height is the top edge. At factor 4 the height is 400 / 4 = 100
  // and the origin has to be at y = 300.
  EXPECT_DOUBLE_EQ(pane.bounds().y + pane.bounds().height, 400.0) << "the top stays in place";
  sendAction("zoomXIn:", nullptr, nullptr, &pane);
  EXPECT_DOUBLE_EQ(pane.paneMagnification().factor(), 4.0);
  for (int step = 0; step < 10; ++step) sendAction("zoomXOut:", nullptr, nullptr, &pane);
  EXPECT_EQ(pane.bounds(), (Rect{0.0, 0.0, 300.0, 400.0}));
  sendAction("zoomXOut:", nullptr, nullptr, &pane);
  EXPECT_EQ(pane.bounds(), (Rect{0.0, 0.0, 300.0, 400.0}));
}

// A pane whose cut: first takes away its overlays, as the spectrum pane's does.
class OverlayPane : public DisplayPane {
public:
  int overlays = 2;
  void performAction(std::string_view selector, QObject* sender) override {
    // Each cut takes one overlay and stops there. Only with none left does the selector reach the
    // base class, which removes the pane.
    if (selector == cutSelector && overlays > 0) {
      --overlays;
      return;
    }
    DisplayPane::performAction(selector, sender);
  }
};

class OverlayManager : public NotePane_DisplayManager {
protected:
  DisplayPane* makeView() override { return new OverlayPane(); }
};

TEST_F(DisplayPaneTest, TheDeleteButtonRemovesThroughTheKindsOwnCut) {
  auto overlaid = makeManager<OverlayManager>(paneEnvironment);
  arrangement->insertViewController(overlaid, std::nullopt);
  auto& pane = dynamic_cast<OverlayPane&>(*overlaid->view());
  // Counted after the insertion, so it includes the overlay pane.
  const std::size_t before = visibleCount();
  // The two overlays go one by one, from 2 to 1 to 0, with the pane still in the grid. The third
  // cut, after the loop, removes the pane itself.
  for (int overlays : {1, 0}) {
    ASSERT_TRUE(sendAction("cutView:", nullptr, nullptr, &pane));
    EXPECT_EQ(pane.overlays, overlays);
    EXPECT_EQ(visibleCount(), before);
  }
  sendAction("cutView:", nullptr, nullptr, &pane);
  EXPECT_EQ(visibleCount(), before - 1);
}

// A display of a stored object zooms into a new display of the object from the factory, unless its
// kind zooms by copy: then the zoom window shows a copy, which keeps the display's state (here its
// picture).
TEST_F(DisplayPaneTest, AStoredObjectZoomsIntoANewDisplayUnlessTheKindZoomsByCopy) {
  IonGroup* ions = context().insertNewObject<IonGroup>("IonGroup").value();
  first->setRepresentedObject(RepresentedObject{.storedObject = ions});
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  first->setImageRepresentation(picture);
  DisplayPane& pane = paneOf(first);
  for (const bool zoomsByCopy : {false, true}) {
    SCOPED_TRACE(zoomsByCopy);
    // The registered kind is copied, changed and added again under the same tag, so that the two
    // passes differ in this flag alone.
    PaneKind kind = *PaneKindRegistry::shared().kind(NotePane_DisplayManager::className);
    kind.zoomsByCopy = zoomsByCopy;
    PaneKindRegistry::shared().add(std::move(kind));
    pane.paneZoomWindow().open();
    ASSERT_TRUE(pane.paneZoomWindow().isOpen());
    auto* zoomGrid = dynamic_cast<PaneGridHost*>(pane.paneZoomWindow().controller()->graphicsViewController());
    ASSERT_NE(zoomGrid, nullptr);
    ASSERT_EQ(zoomGrid->visibleViewControllersArray().size(), 1u);
    auto shown = std::dynamic_pointer_cast<NotePane_DisplayManager>(zoomGrid->visibleViewControllersArray().front());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->note(), "first (taken over)");
    EXPECT_EQ(shown->representedObject().storedObject.get(), ions);
    // The picture tells the two ways apart: a new display from the factory has none, a copy brings
    // it along. The note and the represented object are the same in both.
    EXPECT_EQ(shown->imageRepresentation().isNull(), !zoomsByCopy);

    // A release of z also ends a zoom that was opened directly. It must be closed here so that the
    // next pass opens a new window under the changed kind.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&pane, &release);
    ASSERT_FALSE(pane.paneZoomWindow().isOpen());
  }
}

TEST_F(DisplayPaneTest, APaneWithoutCollectionOrDataObjectOpensNoZoomWindow) {
  // This arrangement has no collection, so its pane cannot open a zoom window. The second half has
  // the collection but a manager that represents nothing; either lack is enough.
  auto loose = std::make_shared<PaneArrangement>(nullptr, paneEnvironment);
  auto manager = makeManager<NotePane_DisplayManager>(paneEnvironment);
  loose->insertViewController(manager, std::nullopt);
  PaneGridTestWindow looseWindow(loose);
  manager->view()->paneZoomWindow().open();
  EXPECT_FALSE(manager->view()->paneZoomWindow().isOpen());

  auto nothingShown = makeManager<NotePane_DisplayManager>(paneEnvironment);  // no represented object
  arrangement->insertViewController(nothingShown, std::nullopt);
  nothingShown->view()->paneZoomWindow().open();
  EXPECT_FALSE(nothingShown->view()->paneZoomWindow().isOpen());
}

TEST_F(DisplayPaneTest, RegenerationReplacesThePaneAtItsPlaceOnTheMainQueue) {
  auto old = makeManager<RegeneratingManager>(paneEnvironment);
  // A shared model object instead of a stored one, so the replacement can be checked for holding
  // the very same instance.
  auto shown = std::make_shared<std::string>("regenerated");
  old->setRepresentedObject(RepresentedObject{.model = shown});
  arrangement->insertViewController(old, Point{0.0, 0.0});
  auto* inner = new DisplayPane(old->view());
  inner->regenerateSelfFromDataObject();  // the viewer pane is regenerated
  EXPECT_EQ(arrangement->viewControllerLocation(old.get()), (Point{0.0, 0.0}));  // not before the queue runs
  // The replacement is only queued, so the event loop has to run. The old manager's location
  // turning to not found is the sign that the exchange has happened.
  ASSERT_TRUE(QTest::qWaitFor([&] { return PaneGeometry::isNotFound(arrangement->viewControllerLocation(old.get())); }, guiWaitLimitMs));
  auto replacement = arrangement->viewControllerAtLocation(Point{0.0, 0.0});
  ASSERT_NE(replacement, nullptr);
  EXPECT_NE(replacement.get(), old.get());
  EXPECT_EQ(replacement->representedObject().model, shown);
  // The new pane and the fixture's two: the old one was replaced and did not stay beside the new
  // one.
  EXPECT_EQ(visibleCount(), 3u);
}

TEST_F(DisplayPaneTest, PaneColoursFollowTheAppearance) {
  grid->setActiveView(&paneOf(first));
  // Fixing the mode makes the result independent of the desktop's own setting. The last argument
  // of NamedColors::color means dark, so it is the opposite of the light flag passed here.
  const auto fixedLook = [](bool light) { return AppearanceChoice{.fixDisplayMode = true, .fixLightMode = light}; };
  Appearance::shared().apply(fixedLook(false));
  EXPECT_EQ(paneOf(first).backgroundColor(), NamedColors::color(NamedColor::textBackgroundColor, true));
  EXPECT_EQ(paneOf(second).backgroundColor(), NamedColors::color(NamedColor::inactivePaneColor, true));
  Appearance::shared().apply(fixedLook(true));
  EXPECT_EQ(paneOf(first).backgroundColor(), NamedColors::color(NamedColor::textBackgroundColor, false));
  EXPECT_EQ(paneOf(second).backgroundColor(), NamedColors::color(NamedColor::inactivePaneColor, false));
}

TEST_F(DisplayPaneTest, ATableAlternatesItsRowsOnTheActiveColourAndTakesAnyOtherAsBackground) {
  QTableView table;
  const QColor applicationBase = QApplication::palette().color(QPalette::Base);
  const QColor inactive = inactiveBackgroundColor();
  // If the two colours were equal, the first two cases below would demand opposite results for the
  // same input.
  ASSERT_NE(inactive, activeBackgroundColor());
  struct Case {
    QColor colour;
    bool alternating;
    QColor base;
  };
  // The order matters, as all cases use the same table: the active colour comes after the inactive
  // one and so must also bring back the application's base colour, not just turn the alternation
  // on.
  for (const Case& c : {Case{inactive, false, inactive}, Case{activeBackgroundColor(), true, applicationBase},
                        Case{QColor(10, 20, 30), false, QColor(10, 20, 30)}}) {
    SCOPED_TRACE(c.colour.name().toStdString());
    colourTable(table, c.colour);
    EXPECT_EQ(table.alternatingRowColors(), c.alternating);
    EXPECT_EQ(table.palette().color(QPalette::Base), c.base);
  }
  // The background alone leaves the rows as they are.
  colourTableBackground(table, inactive);
  EXPECT_FALSE(table.alternatingRowColors());
  // Now the other direction: with alternation on, a new background must leave it on. This gives
  // alternating rows on the inactive colour, which colourTable itself does not produce.
  colourTable(table, activeBackgroundColor());
  colourTableBackground(table, inactive);
  EXPECT_TRUE(table.alternatingRowColors());
  EXPECT_EQ(table.palette().color(QPalette::Base), inactive);
}

TEST_F(DisplayPaneTest, ADroppedPaneMovesToTheEdgeItLandsOn) {
  window->resize(600, 400);
  // Runs the pending layout, since the drop position is compared with the panes' actual places.
  QApplication::processEvents();
  QMimeData paneData;
  // The type alone is needed; the data may be empty because the pane to move is taken from the
  // drag's source pane.
  paneData.setData(pasteboardType("DisplayPaneView"), QByteArray());
  DragInfo drag;
  drag.sourcePane = &paneOf(first);
  drag.mimeData = &paneData;
  drag.sourceOperationMask = DragOperation::copy | DragOperation::link | DragOperation::move;
  drag.location = QPointF(590, 200);  // the right edge of the second pane, in view coordinates (y up)
  ASSERT_TRUE(window->gridView()->prepareForDragOperation(drag));
  ASSERT_TRUE(window->gridView()->performDragOperation(drag));
  // Right of the second pane is column 2 while the first pane still stands in column 0. Once that
  // one leaves, the columns close up and the place becomes 1.
  EXPECT_EQ(arrangement->viewControllerLocation(first.get()), (Point{1.0, 0.0}));
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()), (Point{0.0, 0.0}));
  QApplication::processEvents();  // the coalesced layout
  EXPECT_EQ(paneOf(first).geometry(), QRect(300, 0, 300, 400 - DataCollectionGraphicsView::sliderBandHeight));
  DisplayPane stranger;
  drag.sourcePane = &stranger;
  EXPECT_FALSE(window->gridView()->performDragOperation(drag)) << "a pane without a display";

  // The same type from another program (no dragging source here) moves nothing.
  QMimeData foreign;
  foreign.setData(pasteboardType("DisplayPaneView"), QByteArray("anything"));
  QDropEvent drop(QPointF(10, 100), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  // Goes through the grid's real Qt drop handler and not through the DragInfo calls above. The
  // drop must stay unaccepted and the order of the panes unchanged.
  QApplication::sendEvent(grid, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(arrangement->viewControllerLocation(first.get()), (Point{1.0, 0.0}));
}

}  // namespace
}  // namespace tessivane::testing
