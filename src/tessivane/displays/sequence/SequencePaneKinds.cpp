#include "tessivane/displays/sequence/SequencePaneKinds.h"

#include <string>

#include "stored/Sequence.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"

namespace tessivane {
namespace {

PaneKind::Manager makeSequencePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                   const Value::Dictionary& /*context*/) {
  auto* sequence = dataObject.storedObject.as<Sequence>();
  if (sequence == nullptr) return nullptr;
  return makeManager<Sequence_DisplayManager>(environment, sequence);
}

}  // namespace

void registerSequencePaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = std::string(Sequence_DisplayManager::className),
      .version = 1,
      .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<Sequence_DisplayManager>(environment); },
      .factory = makeSequencePane});
  registry.registerKindTest(std::string(Sequence_DisplayManager::className), [](const DisplayPane_DisplayManager& manager) {
    return dynamic_cast<const Sequence_DisplayManager*>(&manager) != nullptr;
  });
}

}  // namespace tessivane
