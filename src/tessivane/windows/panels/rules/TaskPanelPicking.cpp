// TaskPanelPicking - the routes from panes to the tasks' objects, the keys and the alerts.
#include "tessivane/windows/panels/rules/TaskPanelPicking.h"

#include <string>

namespace tessivane {
namespace {

// pickRoute tries these from the top, so a manager that answers to several of the classes takes
// the upper route.
constexpr PaneRoute chromatogramRoutes[] = {
    {"Spectrum_DisplayManager", PickRoute::runOfSpectrum},
    {"ChromatogramMap_DisplayManager", PickRoute::runOfMap},
    {"Precursor_DisplayManager", PickRoute::shownObject},
};
constexpr PaneRoute ionGroupRoutes[] = {{"IonGroup_DisplayManager", PickRoute::shownObject}};
constexpr PaneRoute databaseSearchRoutes[] = {{"DatabaseSearch_DisplayManager", PickRoute::shownObject}};

// The numbers are the tags of the name fields in the control tables of TaskPanelTabs. pickTarget
// takes entries from these tables by position, so the order within each one matters: reference
// before compare, real before decoy.
constexpr PickTarget precursorSelectionNames[] = {{activeChromatogramKey, 9}};
constexpr PickTarget ionGroupNames[] = {{referenceIonGroupKey, 1}, {compareIonGroupKey, 3}};
constexpr PickTarget databaseSearchNames[] = {{realDatabaseSearchKey, 1}, {decoyDatabaseSearchKey, 3}};

// These lists repeat the keys of the name tables above and have to follow them: a required key
// missing there would be one that pickTarget never hands out.
constexpr std::string_view precursorSelectionRequired[] = {activeChromatogramKey};
constexpr std::string_view ionGroupRequired[] = {referenceIonGroupKey, compareIonGroupKey};
constexpr std::string_view databaseSearchRequired[] = {realDatabaseSearchKey, decoyDatabaseSearchKey};

}  // namespace

// The spans refer to constant tables that live as long as the program, so callers may keep them.
// The empty span at the end is for a value outside the enumeration, for which pickRoute then finds
// no route.
std::span<const PaneRoute> paneRoutes(TaskObject object) {
  switch (object) {
    case TaskObject::chromatogram:
      return chromatogramRoutes;
    case TaskObject::ionGroup:
      return ionGroupRoutes;
    case TaskObject::databaseSearch:
      return databaseSearchRoutes;
  }
  return {};
}

std::optional<PickRoute> pickRoute(TaskObject object, const std::function<bool(std::string_view)>& isKindOf) {
  // isKindOf is not asked again after the first match. It must hold a callable, since calling an
  // empty std::function throws.
  for (const PaneRoute& route : paneRoutes(object))
    if (isKindOf(route.managerClass)) return route.route;
  return std::nullopt;
}

// Sends what a button picks to the name field that goes with it: button 2 fills field 1 and button
// 4 fills field 3. A chromatogram has a single destination, so senderTag is not read for it.
std::optional<PickTarget> pickTarget(TaskObject object, int senderTag) {
  switch (object) {
    case TaskObject::chromatogram:
      return precursorSelectionNames[0];
    case TaskObject::ionGroup:
      if (senderTag == 2) return ionGroupNames[0];
      if (senderTag == 4) return ionGroupNames[1];
      return std::nullopt;
    case TaskObject::databaseSearch:
      if (senderTag == 2) return databaseSearchNames[0];
      if (senderTag == 4) return databaseSearchNames[1];
      return std::nullopt;
  }
  return std::nullopt;
}

// Hands out the same tables that pickTarget reads, so a name is shown in the field its object was
// picked for.
std::span<const PickTarget> nameFieldsOfTab(TaskTab tab) {
  switch (tab) {
    case TaskTab::precursorSelection:
      return precursorSelectionNames;
    case TaskTab::ionGroupComparison:
      return ionGroupNames;
    case TaskTab::databaseSearch:
      return databaseSearchNames;
  }
  return {};
}

// A comparison or a database search task lists both of its objects, precursor selection just its
// chromatogram.
std::span<const std::string_view> requiredKeysOfTab(TaskTab tab) {
  switch (tab) {
    case TaskTab::precursorSelection:
      return precursorSelectionRequired;
    case TaskTab::ionGroupComparison:
      return ionGroupRequired;
    case TaskTab::databaseSearch:
      return databaseSearchRequired;
  }
  return {};
}

// The texts are views of string literals, so the result may be kept after the call.
TaskAlertText noActiveObjectAlert(TaskObject object) {
  switch (object) {
    case TaskObject::chromatogram:
      return {"No Active Chromatogram found !",
              "To pick a chromatogram the active view in the main window has to be related to a chromatogram."};
    case TaskObject::ionGroup:
      return {"No Active Ion Group found.",
              "To pick an ion group the active view in the main window has to be an ion group."};
    case TaskObject::databaseSearch:
      return {"No Active Database Search found.",
              "To pick a Database Search the active view in the main window has to be a Database Search."};
  }
  return {};
}

TaskAlertText notLaunchedAlert(TaskTab tab) {
  switch (tab) {
    case TaskTab::precursorSelection:
      return {"Precursor selection has not been launched.",
              "No chromatogram has been selected to simulate precursor selection upon."};
    case TaskTab::ionGroupComparison:
      return {"Ion Group Comparison has not been launched.",
              "The reference and comparison ion groups have to be chosen first."};
    case TaskTab::databaseSearch:
      return {"Database Search Significance Level has not been determined.",
              "A Database Search and Decoy Search have to be chosen first."};
  }
  return {};
}

// The text is quoted as entered, blanks included. "2.5" in a whole-number field reads: The
// precursors per spectrum "2.5" is not a whole number.
std::string notANumberInformation(const TaskControl& field, std::string_view text) {
  const char* kind = field.number == TaskFieldNumber::whole ? "a whole number" : "a number";
  return "The " + std::string(field.label) + " \"" + std::string(text) + "\" is not " + kind + ".";
}

// Follows the order of the tab's control table and stops at the first problem, so several wrong
// fields come to light one call at a time.
std::optional<std::string> parameterFieldProblem(TaskTab tab, const std::function<std::string(int tag)>& textOfTag) {
  for (const TaskControl& control : taskTabDescription(tab).controls) {
    // numberInTaskField finds no number for this kind, so without the skip the buttons and name
    // fields would be reported as problems.
    if (control.number == TaskFieldNumber::none) continue;
    const std::string text = textOfTag(control.tag);
    // Empty text is no number either, so a parameter field left blank is reported too.
    if (!numberInTaskField(text, control.number)) return notANumberInformation(control, text);
  }
  return std::nullopt;
}

}  // namespace tessivane
