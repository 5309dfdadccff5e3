/*
 * Registers two script commands that show a peptide's fragment spectrum or its quantification
 * chromatogram from a result pane. Each handler first narrows the receiving manager to a shown
 * peptide pane, then hands the script's arguments to the pane's fragments() helper, and finally
 * turns the shown pane into its manager as the command's result. Failures at either step mark the
 * command as failed and return nullptr.
 */
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/displays/framework/ScriptPaneCommands.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/SearchPaneKinds.h"

namespace tessivane {
namespace {

constexpr std::string_view notAPeptidePane = "The view does not show the identified peptides of a database search.";

// The manager of a result pane that is shown; the command fails for any other pane.
DatabaseSearchPeptide_DisplayManager* peptidePaneOf(DisplayPane_DisplayManager& receiver, ScriptCommand& command) {
  // Passing the cast is not enough: the manager must also have its display, as the commands need a
  // pane on the screen.
  auto* manager = dynamic_cast<DatabaseSearchPeptide_DisplayManager*>(&receiver);
  if (manager == nullptr || manager->peptideDisplay() == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed, std::string(notAPeptidePane));
    return nullptr;
  }
  return manager;
}

DisplayPane_DisplayManager* shownOrFailed(DisplayPane* shown, const std::string& error, ScriptCommand& command) {
  // The helper reports failure by a null pane, and its error text is passed on to the script
  // unchanged.
  if (shown == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed, error);
    return nullptr;
  }
  return shown->displayManager();
}

}  // namespace

void registerSearchPaneScriptCommands() {
  ScriptPaneCommands::registerPaneCommand(
      "showPeptideFragmentSpectrum:",
      [](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
         ScriptCommand& command) -> DisplayPane_DisplayManager* {
        DatabaseSearchPeptide_DisplayManager* pane = peptidePaneOf(receiver, command);
        if (pane == nullptr) return nullptr;
        // Filled by the helper when it cannot show anything; it is read only if shown is null.
        std::string error;
        DisplayPane* shown = pane->fragments().showPeptideFragmentSpectrum(argument("peptideID"), error);
        return shownOrFailed(shown, error, command);
      });
  ScriptPaneCommands::registerPaneCommand(
      "showPeptideQuantificationChromatogram:",
      [](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
         ScriptCommand& command) -> DisplayPane_DisplayManager* {
        DatabaseSearchPeptide_DisplayManager* pane = peptidePaneOf(receiver, command);
        if (pane == nullptr) return nullptr;
        std::string error;
        DisplayPane* shown =
            pane->fragments().showPeptideQuantificationChromatogram(argument("ion"), argument("chromatogram"), error);
        return shownOrFailed(shown, error, command);
      });
}

}  // namespace tessivane
