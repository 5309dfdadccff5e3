// TaskPanelPicking - how the task panel takes the objects of its tasks from the active pane of the
// main window, where it keeps them, and what it says when it cannot take one or start a task.
//
// A chromatogram comes from a spectrum pane (the run of the spectrum shown), a chromatogram map
// pane (the run of the map) or a precursor pane (the run itself); an ion group from an ion group
// pane, a database search from a database search pane (the object shown). Panes are told apart by
// the class of their managers, as the pane-kind registry's "is a" tests answer; the first route
// whose class the pane is wins.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessivane/windows/panels/rules/TaskPanelTabs.h"

namespace tessivane {

enum class TaskObject { chromatogram, ionGroup, databaseSearch };

// What a pane hands over.
enum class PickRoute {
  runOfSpectrum,   // the chromatogram of the spectrum the pane shows
  runOfMap,        // the chromatogram of the map (or run) the pane shows
  shownObject,     // the object the pane shows
};

struct PaneRoute {
  std::string_view managerClass;
  PickRoute route;
};

struct TaskAlertText {
  std::string_view message;
  std::string_view information;
};

// The keys of the remembered objects.
inline constexpr std::string_view activeChromatogramKey = "PrecursorSelection.activeChromatogram";
inline constexpr std::string_view referenceIonGroupKey = "IonGroupComparison.referenceIonGroup";
inline constexpr std::string_view compareIonGroupKey = "IonGroupComparison.compareIonGroup";
inline constexpr std::string_view realDatabaseSearchKey = "DatabaseSearch.realDatabaseSearch";
inline constexpr std::string_view decoyDatabaseSearchKey = "DatabaseSearch.decoyDatabaseSearch";

// The termination reasons of a running simulation.
inline constexpr std::string_view simulationRunningReason = "Simulating precursor selection";
inline constexpr std::string_view simulationFinishedReason = "Simulation of precursor selection finished";

// The routes a pane may give object by, in the order they are tried.
std::span<const PaneRoute> paneRoutes(TaskObject object);
// The route of the first class that isKindOf says the pane is; none when the pane fits no route.
std::optional<PickRoute> pickRoute(TaskObject object, const std::function<bool(std::string_view)>& isKindOf);

// Where an object taken by the button with senderTag goes: the key it is remembered under and the
// tag of the field that shows its name. None for a button that takes nothing.
struct PickTarget {
  std::string_view key;
  int nameFieldTag = 0;
  friend bool operator==(const PickTarget&, const PickTarget&) = default;
};
std::optional<PickTarget> pickTarget(TaskObject object, int senderTag);
// The name fields of tab with the keys they show.
std::span<const PickTarget> nameFieldsOfTab(TaskTab tab);
// The keys of the objects tab's task needs.
std::span<const std::string_view> requiredKeysOfTab(TaskTab tab);

// No object could be taken from the active pane.
TaskAlertText noActiveObjectAlert(TaskObject object);
// The task of tab was not started.
TaskAlertText notLaunchedAlert(TaskTab tab);
// The informative text when a parameter field does not hold a number of its kind.
std::string notANumberInformation(const TaskControl& field, std::string_view text);
inline constexpr std::string_view simulationStillRunningInformation =
    "The previous simulation of precursor selection is still running.";

// The first parameter field of tab whose text (as textOfTag answers for its tag) is no number of its
// kind, with the informative text; none when all hold numbers.
std::optional<std::string> parameterFieldProblem(TaskTab tab, const std::function<std::string(int tag)>& textOfTag);

}  // namespace tessivane
