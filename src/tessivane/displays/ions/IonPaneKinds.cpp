/*
 * Tells the pane-kind registry how to make the managers of the ion, normalisation, chromatogram
 * group and alignment panes from a stored object. Each factory casts the represented object to the
 * class it serves and answers nullptr when that fails, so a kind declines objects that are not its
 * own. The script command for ion quantities is registered in the same call and works on whatever
 * pane manager receives it.
 */
#include "tessivane/displays/ions/IonPaneKinds.h"

#include <typeinfo>

#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/NormIonGroup.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ScriptPaneCommands.h"
#include "tessivane/displays/ions/ChroGroupAlignment_DisplayManager.h"
#include "tessivane/displays/ions/ChromatogramGroup_DisplayManager.h"
#include "tessivane/displays/ions/IonGroup_Display.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"

namespace tessivane {
namespace {

constexpr std::string_view notAnIonGroupPane = "The view does not show the ions of an ion group.";

// A script's ion quantity: scripts name stored objects only, and an ion is none, so a named object
// is refused as no ion and the command tells why, as a refused display does.
void registerIonPaneScriptCommands() {
  // The receiver can be any pane's manager, so the cast and the check for a made pane come first;
  // either failing marks the command as failed. On success the answer is the manager of the pane
  // that was shown.
  ScriptPaneCommands::registerPaneCommand(
      "showIonQuantificationChromatogram:",
      [](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
         ScriptCommand& command) -> DisplayPane_DisplayManager* {
        auto* manager = dynamic_cast<IonGroup_DisplayManager*>(&receiver);
        IonGroup_Display* pane = manager != nullptr ? manager->ionGroupDisplay() : nullptr;
        if (pane == nullptr) {
          failScriptCommand(command, ScriptCommand::commandFailed, std::string(notAnIonGroupPane));
          return nullptr;
        }
        // Only whether an ion was named is passed on, with a null ion beside it, as no stored
        // object can stand for an ion here.
        const IonGroup_Display::ScriptOutcome outcome =
            pane->showIonQuantificationChromatogram(argument("ion") != nullptr, nullptr, argument("chromatogram"));
        // The pane's own error text becomes the command's message, or an empty text when it gave
        // none.
        if (outcome.shown == nullptr) {
          failScriptCommand(command, ScriptCommand::commandFailed, outcome.error.value_or(std::string()));
          return nullptr;
        }
        return outcome.shown->displayManager();
      });
}

}  // namespace

void registerIonPaneKinds(PaneKindRegistry& registry) {
  registerManagerKind<IonGroup_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary&) -> PaneKind::Manager {
        // A normalised ion group has a pane of its own.
        auto* group = dataObject.storedObject.as<IonGroup>();
        // The cast alone would also accept a NormIonGroup, since the exact type is compared to
        // keep derived groups out. Without this test a normalised group could be given the plain
        // ion pane.
        if (group == nullptr || typeid(*group) != typeid(IonGroup)) return nullptr;
        return makeManager<IonGroup_DisplayManager>(environment, group);
      }});
  registerManagerKind<NormGroup_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary&) -> PaneKind::Manager {
        // The counterpart of the exact test above: here the cast is enough, and a plain IonGroup
        // fails it.
        auto* group = dataObject.storedObject.as<NormIonGroup>();
        if (group == nullptr) return nullptr;
        return makeManager<NormGroup_DisplayManager>(environment, group);
      }});
  registerIonPaneScriptCommands();
  registerManagerKind<ChromatogramGroup_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary&) -> PaneKind::Manager {
        auto* group = dataObject.storedObject.as<ChromatogramGroup>();
        if (group == nullptr) return nullptr;
        return makeManager<ChromatogramGroup_DisplayManager>(environment, group);
      }});
  // The one kind registered here that also sets zoomsByCopy; the others leave it at its default.
  registerManagerKind<ChroGroupAlignment_DisplayManager>(
      registry, {.factory = [](const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary&) -> PaneKind::Manager {
                   auto* alignment = dataObject.storedObject.as<ChromatogramAlignment>();
                   if (alignment == nullptr) return nullptr;
                   return makeManager<ChroGroupAlignment_DisplayManager>(environment, alignment);
                 },
                 .zoomsByCopy = true});
}

}  // namespace tessivane
