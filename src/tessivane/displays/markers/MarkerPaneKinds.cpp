/*
 * Makes six kinds of marker and precursor pane available to the pane-kind registry and adds two
 * script commands for the molecular marker pane. Each factory casts the stored object to the one
 * type it can show and answers null for another type, so a manager is made only for a fitting
 * object. The script commands narrow the receiving pane to a marker pane, ask it to show a
 * chromatogram, and turn the outcome into either the shown pane's manager or a failure on the
 * command.
 */
#include "tessivane/displays/markers/MarkerPaneKinds.h"

#include <string>

#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ScriptPaneCommands.h"
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/MolecularMarkerSet_DisplayManager.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/markers/MolecularReference_DisplayManager.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"

namespace tessivane {
namespace {

PaneKind::Manager makePrecursorListGroupPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                             const Value::Dictionary& /*context*/) {
  // The represented object can hold any stored type. A null answer tells the caller that this kind
  // has nothing to show for it, and no manager is made.
  auto* group = dataObject.storedObject.as<PrecursorListGroup>();
  if (group == nullptr) return nullptr;
  return makeManager<PrecursorListGroup_DisplayManager>(environment, group);
}

// The precursor table of a run, when its view is asked for.
PaneKind::Manager makePrecursorTablePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                         const Value::Dictionary& context) {
  auto* run = dataObject.storedObject.as<Chromatogram>();
  const auto view = context.find(std::string(PaneKindRegistry::viewTypeKey));
  // A run alone is not enough: the context must also hold a string under viewTypeKey that equals
  // viewNib. A missing key, a value that is not a string or another view name gives null. The
  // order of the tests matters, since view may be dereferenced only after the comparison with
  // end().
  if (run == nullptr || view == context.end() || view->second.stringValue() == nullptr ||
      *view->second.stringValue() != Precursor_DisplayManager::viewNib)
    return nullptr;
  return makeManager<Precursor_DisplayManager>(environment, run);
}

constexpr std::string_view notAMarkerPane = "The view does not show a molecular marker group.";
constexpr std::string_view nothingShown = "The chromatogram of the marker could not be displayed.";

// The marker pane's manager; the command fails (nullptr) for any other pane.
MolecularMarker_DisplayManager* markerManagerOf(DisplayPane_DisplayManager& receiver, ScriptCommand& command) {
  auto* manager = dynamic_cast<MolecularMarker_DisplayManager*>(&receiver);
  // A marker pane without a group fails like a pane of another type, so a manager returned from
  // here had a group at the time of the check.
  if (manager == nullptr || manager->molecularMarkerGroup() == nullptr) {
    failScriptCommand(command, MarkerChromatogramRules::scriptErrorNumber, std::string(notAMarkerPane));
    return nullptr;
  }
  return manager;
}

// Turns the outcome of a show call into the return value of a command. With no pane shown, the
// command is marked as failed with the outcome's own error text, and nothingShown is used only
// when the outcome has none. Null therefore comes back together with a recorded failure.
DisplayPane_DisplayManager* shownOrFailed(const MolecularMarker_DisplayManager::ScriptOutcome& outcome, ScriptCommand& command) {
  if (outcome.shown == nullptr) {
    failScriptCommand(command, MarkerChromatogramRules::scriptErrorNumber, outcome.error.value_or(std::string(nothingShown)));
    return nullptr;
  }
  return outcome.shown->displayManager();
}

// Both commands run the same steps: markerManagerOf, the show method, shownOrFailed. The lambdas
// capture nothing and get the receiver, the arguments and the command at each call.
void registerMarkerPaneScriptCommands() {
  ScriptPaneCommands::registerPaneCommand(
      "showMarkerQuantificationChromatogram:",
      [](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
         ScriptCommand& command) -> DisplayPane_DisplayManager* {
        MolecularMarker_DisplayManager* manager = markerManagerOf(receiver, command);
        // markerManagerOf has already recorded the failure, so the command only has to stop here.
        if (manager == nullptr) return nullptr;
        return shownOrFailed(manager->showMarkerQuantificationChromatogram(argument("ion"), argument("chromatogram")), command);
      });
  ScriptPaneCommands::registerPaneCommand(
      "showMarkerFragmentCorrelationChromatograms:",
      [](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
         ScriptCommand& command) -> DisplayPane_DisplayManager* {
        MolecularMarker_DisplayManager* manager = markerManagerOf(receiver, command);
        if (manager == nullptr) return nullptr;
        return shownOrFailed(manager->showMarkerFragmentCorrelationChromatograms(argument("ion"), argument("chromatogram")),
                             command);
      });
}

}  // namespace

// The script commands go to ScriptPaneCommands and not to the registry passed in, so each call of
// this function registers them again, whichever registry it is given.
void registerMarkerPaneKinds(PaneKindRegistry& registry) {
  registerMarkerPaneScriptCommands();
  registerManagerKind<PrecursorListGroup_DisplayManager>(registry, {.factory = makePrecursorListGroupPane});
  registerManagerKind<Precursor_DisplayManager>(registry, {.factory = makePrecursorTablePane});
  registerManagerKind<MarkerFragmentGroup_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& /*context*/) -> PaneKind::Manager {
        // The context is ignored here, unlike in makePrecursorTablePane: the stored type alone
        // decides.
        auto* group = dataObject.storedObject.as<MarkerFragmentGroup>();
        return group != nullptr ? makeManager<MarkerFragmentGroup_DisplayManager>(environment, group) : nullptr;
      }});
  // The collection's factory table sends the marker set view of a group to its own kind.
  registerManagerKind<MolecularMarker_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& /*context*/) -> PaneKind::Manager {
        auto* group = dataObject.storedObject.as<MolecularMarkerGroup>();
        return group != nullptr ? makeManager<MolecularMarker_DisplayManager>(environment, group) : nullptr;
      }});
  // This factory accepts the same stored type as the one for MolecularMarker_DisplayManager, so
  // neither can turn down a group meant for the other. Which of the two kinds is wanted must be
  // settled before a factory is called.
  registerManagerKind<MolecularMarkerSet_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& /*context*/) -> PaneKind::Manager {
        auto* group = dataObject.storedObject.as<MolecularMarkerGroup>();
        return group != nullptr ? makeManager<MolecularMarkerSet_DisplayManager>(environment, group) : nullptr;
      }});
  registerManagerKind<MolecularReference_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& /*context*/) -> PaneKind::Manager {
        auto* group = dataObject.storedObject.as<MolecularReferenceGroup>();
        return group != nullptr ? makeManager<MolecularReference_DisplayManager>(environment, group) : nullptr;
      }});
}

}  // namespace tessivane
