#include "tessivane/displays/search/SearchPaneKinds.h"

#include <string>

#include "stored/DatabaseSearchResult.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"

namespace tessivane {
namespace {

// The peptide pane of a search result, when its view type is asked for.
PaneKind::Manager makePeptidePane(const RepresentedObject& dataObject, const Value::Dictionary& context) {
  auto* result = dataObject.storedObject.as<DatabaseSearchResult>();
  const auto viewType = context.find(std::string(PaneKindRegistry::viewTypeKey));
  if (result == nullptr || viewType == context.end() || viewType->second.stringValue() == nullptr ||
      *viewType->second.stringValue() != DatabaseSearchPeptide_DisplayManager::peptideViewNib)
    return nullptr;
  return makeManager<DatabaseSearchPeptide_DisplayManager>(result);
}

}  // namespace

void registerSearchPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(DatabaseSearchPeptide_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<DatabaseSearchPeptide_DisplayManager>(); },
                        .factory = makePeptidePane});
  registry.registerKindTest(std::string(DatabaseSearchPeptide_DisplayManager::className),
                            [](const DisplayPane_DisplayManager& manager) {
                              return dynamic_cast<const DatabaseSearchPeptide_DisplayManager*>(&manager) != nullptr;
                            });
}

}  // namespace tessivane
