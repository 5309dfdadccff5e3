// LibraryWindowController - the library window ("Viewer"), shown at start: a collection window
// whose content (LibraryWindowViewController) has the source list of the library's entries and the
// user's collections before its view box. It counts as a collection window everywhere (the Window
// menu, the side panes, the touch strip, printing and copying).
//
// Undo goes to the application's undo manager while no single collection is selected or the source
// list has the focus (removing collections registers there), else to the shown collection's.
// Main thread.
#pragma once

#include <string_view>

#include <QtWidgets/QMainWindow>

#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/LibraryWindowViewController.h"

namespace tessivane {

class DataCollection;
class TableOfContentController;

class LibraryWindowController final : public DataCollectionWindowController {
public:
  static constexpr std::string_view nibName = "Viewer";
  static constexpr std::string_view windowTitle = "Tessivane";
  // The frame at the first start: room for the source list beside a list of several columns.
  static constexpr QRect initialFrame{120, 90, 980, 600};

  LibraryWindowController(CollectionWindowEnvironment environment, LibraryWindowViewController::Environment libraryEnvironment,
                          const MainMenu& menu);

  QMainWindow* window() const override;
  LibraryWindowViewController& windowContentViewController() const;
  TableOfContentController& tableOfContentController() const;
  // The one selected collection of the source list, or nullptr.
  DataCollection* currentDataCollection() const;
  // The collection of the first selected row of the source list, or nullptr: what Window > New
  // Window opens a window for when no pane is active.
  DataCollection* firstSelectedDataCollection() const;

  // New Window is offered while a pane is active or the first selected row is a collection.
  bool validateAction(std::string_view selector) const override;

  UndoManager& windowWillReturnUndoManager() const override;
};

}  // namespace tessivane
