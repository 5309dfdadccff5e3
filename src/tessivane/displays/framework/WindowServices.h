// WindowServices - what panes ask of the windows of the application, without naming a window
// class: the collection a window shows and its grid, a new collection window for a data object,
// and the zoom window. The application lends its collection windows' implementation to the panes in
// their environment (PaneEnvironment). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Value.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/drawing/rules/Rects.h"

class QObject;
class QWidget;

namespace tessivane {

class DataCollection;
class DataEntryController;
class DisplayPane;
class DisplayPane_DisplayManager;
class IsotopeDistributionWindowOpener;
class ManagedWindowControllers;
class PaneGridHost;
class PaneSheetOpener;
struct PaneEnvironment;
class SequenceEntryFieldEditor;
class SpectrumPanelOpener;

// A window made for panes: a collection window, or the zoom window of a pane.
class PaneWindow {
public:
  virtual ~PaneWindow() = default;
  virtual QWidget* window() const = 0;
  // The collection shown (the real one behind a proxy).
  virtual DataCollection* displayedDataCollection() const = 0;
  virtual PaneGridHost* graphicsViewController() const = 0;
};

class WindowServices {
public:
  virtual ~WindowServices() = default;

  // The pane window that window is, or nullptr.
  virtual PaneWindow* paneWindowOf(const QWidget* window) const = 0;
  // A new collection window over collection showing one pane for dataObject and context, its pane
  // active, shown; nullptr when none could be made. Its panes get environment.
  virtual PaneWindow* addWindowFor(const PaneEnvironment& environment, DataCollection* collection,
                                   const RepresentedObject& dataObject, const Value::Dictionary& context) = 0;
  // A frameless zoom window over a proxy of collection whose grid shows manager; not shown yet. Its
  // panes get manager's environment.
  virtual std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection* collection,
                                                     const std::shared_ptr<DisplayPane_DisplayManager>& manager) = 0;

  // The isotope distribution windows; nullptr until the panels registered theirs.
  IsotopeDistributionWindowOpener* isotopeDistributionWindows() const { return isotopeDistributionWindows_; }
  void setIsotopeDistributionWindows(IsotopeDistributionWindowOpener* windows) { isotopeDistributionWindows_ = windows; }

  // The work flow panel and the select-and-scale sheet of spectrum panes; nullptr until registered.
  SpectrumPanelOpener* spectrumPanels() const { return spectrumPanels_; }
  void setSpectrumPanels(SpectrumPanelOpener* panels) { spectrumPanels_ = panels; }

  // The sheets that peptide and marker panes run; nullptr until registered.
  PaneSheetOpener* paneSheets() const { return paneSheets_; }
  void setPaneSheets(PaneSheetOpener* sheets) { paneSheets_ = sheets; }
  // The one editor of typed sequences; nullptr until the library window made it.
  SequenceEntryFieldEditor* sequenceFieldEditor() const { return sequenceFieldEditor_; }
  void setSequenceFieldEditor(SequenceEntryFieldEditor* editor) { sequenceFieldEditor_ = editor; }

  // The windows the application keeps by key while they are shown; nullptr until registered.
  ManagedWindowControllers* managedWindowControllers() const { return managedWindowControllers_; }
  void setManagedWindowControllers(ManagedWindowControllers* controllers) { managedWindowControllers_ = controllers; }

  // The collection selected alone in the library window's source list, or nullptr (also before
  // the library window told where to find it).
  DataCollection* currentDataCollection() const { return currentDataCollection_ ? currentDataCollection_() : nullptr; }
  void setCurrentDataCollectionSource(std::function<DataCollection*()> source) { currentDataCollection_ = std::move(source); }

  // What drops onto a run's panes ask of the application. The main window: nullptr when there is
  // none, or before the application told where to find it.
  QWidget* mainWindow() const { return mainWindow_ ? mainWindow_() : nullptr; }
  void setMainWindowSource(std::function<QWidget*()> source) { mainWindow_ = std::move(source); }
  // The application keeps the number entry the user answers ("dataEntryWindowController") until
  // it is told nullptr.
  void setDataEntryWindowController(DataEntryController* controller) const {
    if (dataEntryKeeper_) dataEntryKeeper_(controller);
  }
  void setDataEntryKeeper(std::function<void(DataEntryController*)> keeper) { dataEntryKeeper_ = std::move(keeper); }
  // A run's norm protein changed: the preferences refresh the protein tables they show.
  void changeProteinNormalizationStatus(QObject* sender) const {
    if (proteinNormalizationListener_) proteinNormalizationListener_(sender);
  }
  void setProteinNormalizationListener(std::function<void(QObject* sender)> listener) {
    proteinNormalizationListener_ = std::move(listener);
  }

private:
  IsotopeDistributionWindowOpener* isotopeDistributionWindows_ = nullptr;
  SpectrumPanelOpener* spectrumPanels_ = nullptr;
  PaneSheetOpener* paneSheets_ = nullptr;
  SequenceEntryFieldEditor* sequenceFieldEditor_ = nullptr;
  ManagedWindowControllers* managedWindowControllers_ = nullptr;
  std::function<DataCollection*()> currentDataCollection_;
  std::function<QWidget*()> mainWindow_;
  std::function<void(DataEntryController*)> dataEntryKeeper_;
  std::function<void(QObject*)> proteinNormalizationListener_;
};

}  // namespace tessivane
