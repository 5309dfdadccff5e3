/*
 * Sets up the library window on top of the general collection window and answers for its table of
 * contents. The constructor gives the base class a LibraryWindowViewController as content, and the
 * later accessors rely on that. Through it they reach the table of contents, whose current or
 * selected collection decides which undo manager applies and whether a new tab can be opened.
 * Whatever is not special to the library goes to DataCollectionWindowController.
 */
#include "tessivane/windows/library/LibraryWindowController.h"

#include <memory>

#include "tessivane/ui/MainMenu.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/library/TableOfContentView.h"

namespace tessivane {
// environment goes both to the base class and to the content controller, so it must not be moved
// from in this list; libraryEnvironment has one taker and is moved. The body can use window() and
// the content because the base class is complete by then.
LibraryWindowController::LibraryWindowController(CollectionWindowEnvironment environment,
                                                 LibraryWindowViewController::Environment libraryEnvironment, const MainMenu& menu)
    : DataCollectionWindowController(environment, Kind::viewer, &menu,
                                     std::make_unique<LibraryWindowViewController>(environment, std::move(libraryEnvironment))) {
  QWidget* shown = window();
  // The length is passed along because a string_view need not end in a null character.
  shown->setObjectName(QString::fromLatin1(nibName.data(), static_cast<qsizetype>(nibName.size())));
  shown->setWindowTitle(QString::fromLatin1(windowTitle.data(), static_cast<qsizetype>(windowTitle.size())));
  shown->setGeometry(initialFrame);
  LibraryWindowViewController& content = windowContentViewController();
  content.resetToolTipRects();
  // The view box shows the selection the source list starts with.
  content.setupViewBox();
}

QMainWindow* LibraryWindowController::window() const { return collectionWindow(); }

LibraryWindowViewController& LibraryWindowController::windowContentViewController() const {
  // The cast is unchecked. It holds because the constructor hands the base class a
  // LibraryWindowViewController; another content class there would make it undefined.
  return static_cast<LibraryWindowViewController&>(DataCollectionWindowController::windowContentViewController());
}

TableOfContentController& LibraryWindowController::tableOfContentController() const {
  return windowContentViewController().tableOfContentController();
}

DataCollection* LibraryWindowController::currentDataCollection() const { return tableOfContentController().currentDataCollection(); }

// Takes the first of the selected paths, or answers nullptr when nothing is selected. It can
// differ from currentDataCollection(), which asks the table of contents for its current one.
DataCollection* LibraryWindowController::firstSelectedDataCollection() const {
  const std::vector<TableOfContentPath> selected = tableOfContentController().selectionPaths();
  return selected.empty() ? nullptr : tableOfContentController().collectionOf(tableOfContentController().indexOfPath(selected.front()));
}

// A new tab is possible in two ways: an active pane in a loaded grid, while the data view style
// button is enabled, or else a collection selected in the table of contents. Other selectors are
// left to the base class.
bool LibraryWindowController::validateAction(std::string_view selector) const {
  if (selector != MainMenu::newWindowForTabSelector) return DataCollectionWindowController::validateAction(selector);
  const DataCollectionGraphicsViewController* grid = graphicViewController();
  // The order counts: activeView() is asked only of a grid that exists and has its view loaded.
  const bool paneActive = grid != nullptr && grid->isViewLoaded() && grid->activeView() != nullptr &&
                          windowContentViewController().enableDataViewStyleButton();
  return paneActive || firstSelectedDataCollection() != nullptr;
}

// The application's undo manager serves while there is no current collection or the table of
// contents has the keyboard focus; otherwise the base class chooses. The outline may be null and
// then counts as not focused.
UndoManager& LibraryWindowController::windowWillReturnUndoManager() const {
  const TableOfContentView* outline = windowContentViewController().tableOfContentView();
  if (currentDataCollection() == nullptr || (outline != nullptr && outline->hasFocus()))
    return environment().applicationUndoManager();
  return DataCollectionWindowController::windowWillReturnUndoManager();
}

}  // namespace tessivane
