// DataCollectionWindowController - runs a window that shows a data collection: a viewer window (the
// grid or the list of a collection or proxy, with the shared menu bar) or a pane's zoom window
// (frameless, never taking focus). Its content is a DataCollectionViewController.
//
// It answers for its window: the undo manager (the shown collection's, or the proxy's, else the
// application's), the field editor (the shared sequence editor for a sequence entry, else the
// standard one), the ending of a sheet shown while a script-started operation runs (5 s later, and
// only while that sheet is still shown), printing and copying the content, and Window > New Window
// (a window for the active pane's object, else for the library's selected collection). A viewer
// window shows the touch strip at its bottom, with the content's bar at the back of the strip's
// chain. On closing it saves the application's work and signals windowWillClose, once. Main thread.
#pragma once

#include <memory>
#include <string_view>

#include <QtCore/QObject>

#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/windows/collection/CollectionWindowEnvironment.h"

class QDialog;
class QPrinter;

namespace tessivane {

class DataCollectionGraphicsViewController;
class DataCollectionListViewController;
class DataCollectionViewController;
class DataCollectionWindow;
class MainMenu;
class TouchStrip;
class UndoManager;

class DataCollectionWindowController : public QObject, public PaneWindow, public Responder {
  Q_OBJECT

public:
  enum class Kind { viewer, zoom };

  static constexpr double scriptSheetClosingDelay = 5.0;
  // The response of a sheet ended for a script (the platform's "stop").
  static constexpr int endedSheetResponse = -1000;

  // menu: the shared menus shown in a viewer window's menu bar (none: no menu bar).
  DataCollectionWindowController(CollectionWindowEnvironment environment, Kind kind, const MainMenu* menu = nullptr);
  ~DataCollectionWindowController() override;
  DataCollectionWindowController(const DataCollectionWindowController&) = delete;
  DataCollectionWindowController& operator=(const DataCollectionWindowController&) = delete;

  DataCollectionWindow* collectionWindow() const { return window_; }
  DataCollectionViewController& windowContentViewController() const { return *content_; }
  // The touch strip of a viewer window; nullptr for a zoom window.
  TouchStrip* touchStrip() const { return strip_; }

  // ---- PaneWindow
  QWidget* window() const override;
  DataCollection* displayedDataCollection() const override;
  PaneGridHost* graphicsViewController() const override;
  DataCollectionGraphicsViewController* graphicViewController() const;
  DataCollectionListViewController& listViewController() const;

  // ---- The window's answers
  void newWindowForTab();
  // The field editor for object: the shared sequence editor when object is a field it edits (the
  // entry of a sequence pane); else none, and the standard one serves.
  QObject* windowWillReturnFieldEditor(QObject* object) const;
  virtual UndoManager& windowWillReturnUndoManager() const;
  // A sheet of the window is shown.
  void windowWillPositionSheet(QDialog* sheet);

  // ---- Printing and copying
  // Prepares every visible pane for a picture (controls hidden, text background), registering the
  // restoration on undo; nothing without a shown collection.
  void prepareWindowForCopyWithUndo(UndoManager& undo);
  // Asks for a printer (an alert when there is none) and prints the content on it.
  void printWindow();
  // Prints the content on printer (landscape, no margins, fitted and centred); false when nothing
  // could be painted. The panes look as before afterwards.
  bool printWindowTo(QPrinter& printer);
  static void setUpPrinter(QPrinter& printer);
  // Puts the content on the clipboard as PDF and PNG.
  void copyWindow();

  // ---- Responder: Undo and Redo on windowWillReturnUndoManager, New Window, Print, Copy Window and
  // Customise Touch Strip
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

signals:
  void windowWillClose(tessivane::DataCollectionWindowController* controller);

protected:
  // A window of kind with content of a subclass (the library's).
  DataCollectionWindowController(CollectionWindowEnvironment environment, Kind kind, const MainMenu* menu,
                                 std::unique_ptr<DataCollectionViewController> content);
  const CollectionWindowEnvironment& environment() const { return environment_; }

private:
  void windowClosed();
  QWidget* presentedView() const;

  CollectionWindowEnvironment environment_;
  std::unique_ptr<DataCollectionViewController> content_;
  DataCollectionWindow* window_;  // owned
  TouchStrip* strip_ = nullptr;   // the window's
};

}  // namespace tessivane
