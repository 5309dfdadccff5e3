// TaskPanelController - the task panel: three tasks on objects the user takes from the active pane
// of the main window. The precursor selection simulates data-dependent precursor selection over a
// run (an operation on the default queue, with a progress window); the ion group comparison lists
// the reference ions without counterpart in a compare group; the database search significance finds
// the score threshold of a search against its decoy search. The last two run at once and write
// into the panel.
//
// Taken objects are remembered by their object IDs under fixed keys (taskParameter) for as long as
// the controller lives; an ID whose object is gone or deleted counts as not chosen. The parameters
// are user defaults, edited by the tabs' fields; a field that holds no number of its kind keeps its
// default as it was and stops the task with an alert naming the field.
//
// The application makes the controller on first use and keeps it to its end. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/application/AlertRequest.h"
#include "tessivane/windows/panels/TasksWindow.h"
#include "tessivane/windows/panels/rules/TaskPanelPicking.h"
#include "tessivane/windows/panels/rules/TaskPanelTabs.h"

class QObject;
class QTextEdit;

namespace tessivane {

class Binding;
class DisplayPane_DisplayManager;
class ManagedObject;
class MainQueue;
class ManagedObjectContext;
class Operation;
class PaneKindRegistry;
class PrecursorSelectionOperation;
class ProcessDelegateProtocol;
class ProgressManager;
class UserDefaults;
class UserDefaultsController;

class TaskPanelController {
public:
  struct Environment {
    ManagedObjectContext* context = nullptr;  // the main context
    UserDefaults* defaults = nullptr;
    UserDefaultsController* defaultsController = nullptr;
    const PaneKindRegistry* kinds = nullptr;
    // The manager of the active pane of the main window's current collection, or nullptr.
    std::function<DisplayPane_DisplayManager*()> activePane;
    // Shows a modal alert over the panel's window.
    std::function<void(const AlertRequest& alert, QWidget* window)> presentAlert;
    // The precursor selection's services (the default queue, termination) and its progress window.
    ProcessDelegateProtocol* delegate = nullptr;
    std::function<std::shared_ptr<ProgressManager>()> makeProgressWindow;
    // The queue of the main thread on which a finished selection is told; required with a delegate.
    MainQueue* mainQueue = nullptr;
  };

  explicit TaskPanelController(Environment environment);
  ~TaskPanelController();
  TaskPanelController(const TaskPanelController&) = delete;
  TaskPanelController& operator=(const TaskPanelController&) = delete;

  QWidget* window() const { return window_.window; }
  const TasksWindow& tasksWindow() const { return window_; }
  QTextEdit* ionGroupComparisonResult() const;
  // The remembered object IDs by key.
  const std::map<std::string, ManagedObjectID, std::less<>>& taskParameter() const { return taskParameter_; }
  // The tab shown.
  TaskTab selectedTab() const;
  // The control of tab with tag, or nullptr.
  QWidget* control(TaskTab tab, int tag) const;

  // ---- Actions
  // Brings the window to the front (showTasksPanel:).
  void showWindow();
  void activatePrecursorSelectionTabView() { activateTab(TaskTab::precursorSelection); }
  void activateIonGroupComparisonTabView() { activateTab(TaskTab::ionGroupComparison); }
  void activateDatabaseSearchTabView() { activateTab(TaskTab::databaseSearch); }
  // Take the object of the main window's active pane; sender is the button pressed.
  void selectActiveChromatogram(QWidget* sender);
  void selectActiveIonGroup(QWidget* sender);
  void selectActiveDatabaseSearch(QWidget* sender);
  void launchPrecursorSelectionTask();
  void launchIonGroupComparisonTask();
  void launchDatabaseSearchSignificanceTask();
  // Gives the controls of the shown tab their tool tips while "displayInfoMessages" is on, and
  // takes them away while it is off.
  void resetToolTipRects();
  // Commits the field being edited.
  void windowWillClose();

  // The running or last simulation, or nullptr.
  std::shared_ptr<PrecursorSelectionOperation> precursorSelection() const { return simulation_; }

private:
  class ResultViews;

  void activateTab(TaskTab tab);
  void refillNameFields(TaskTab tab);
  void selectActive(TaskObject object, QWidget* sender);
  ManagedObject* objectOfActivePane(TaskObject object) const;
  // The object remembered under key while it exists and is not deleted, else nullptr.
  ManagedObject* rememberedObject(std::string_view key) const;
  // Commits an edit, then checks the task's objects and fields: true when the task may start,
  // else the alert was shown.
  bool readyToLaunch(TaskTab tab);
  void commitEditing();
  void alert(ReportStyle style, std::string_view message, std::string_view information);
  void bindParameterFields();
  void bindExcludedPrecursors();

  Environment environment_;
  TasksWindow window_;
  std::map<std::string, ManagedObjectID, std::less<>> taskParameter_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  Subscription excludedPrecursorsObservation_;
  std::shared_ptr<ResultViews> resultViews_;
  std::shared_ptr<PrecursorSelectionOperation> simulation_;
  std::unique_ptr<QObject> windowWatcher_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  bool switchingTabs_ = false;
  bool showingExcludedPrecursors_ = false;
};

}  // namespace tessivane
