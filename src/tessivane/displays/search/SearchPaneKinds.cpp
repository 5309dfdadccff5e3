/*
 * Registers two pane kinds that both display a stored database search result, then adds their
 * script commands. The view type in the request's context decides whether the peptide factory
 * answers; the result factory ignores the context and accepts any search result. Both return null
 * for an object they can't display.
 */
#include "tessivane/displays/search/SearchPaneKinds.h"

#include <string>

#include "stored/DatabaseSearchResult.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"

namespace tessivane {
namespace {

// The peptide pane of a search result, when its view type is asked for.
PaneKind::Manager makePeptidePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                  const Value::Dictionary& context) {
  auto* result = dataObject.storedObject.as<DatabaseSearchResult>();
  const auto viewType = context.find(std::string(PaneKindRegistry::viewTypeKey));
  // The tests run in this order so that the iterator is read only when the key exists, and the
  // string only when the value holds one.
  if (result == nullptr || viewType == context.end() || viewType->second.stringValue() == nullptr ||
      *viewType->second.stringValue() != DatabaseSearchPeptide_DisplayManager::peptideViewNib)
    return nullptr;
  return makeManager<DatabaseSearchPeptide_DisplayManager>(environment, result);
}

// The search result pane, the result's default pane.
PaneKind::Manager makeResultPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                 const Value::Dictionary& /*context*/) {
  auto* result = dataObject.storedObject.as<DatabaseSearchResult>();
  if (result == nullptr) return nullptr;
  return makeManager<DatabaseSearch_DisplayManager>(environment, result);
}

}  // namespace

void registerSearchPaneKinds(PaneKindRegistry& registry) {
  // Besides its factory, this kind has a recover function, which builds the manager from a given
  // nib name instead of a context.
  registerManagerKind<DatabaseSearch_DisplayManager>(
      registry, {.factory = makeResultPane,
                 .recover = [](const PaneEnvironment& environment, const RepresentedObject& member,
                               std::string_view nib) -> PaneKind::Manager {
                   auto* result = member.storedObject.as<DatabaseSearchResult>();
                   if (result == nullptr) return nullptr;
                   // An empty nib falls back to the result pane's own; any other name is passed on
                   // unchanged, so a pane recovered under a different view type keeps it.
                   return makeManager<DatabaseSearch_DisplayManager>(
                       environment, result, nib.empty() ? DatabaseSearch_DisplayManager::resultViewNib : nib);
                 }});
  // Registered without a recover function, unlike the result pane.
  registerManagerKind<DatabaseSearchPeptide_DisplayManager>(registry, {.factory = makePeptidePane});
  registerSearchPaneScriptCommands();
}

}  // namespace tessivane
