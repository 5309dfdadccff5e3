/*
 * Registers the sequence pane's manager together with the factory that makes it from a stored
 * Sequence, so the registry can build the pane from a represented object.
 */
#include "tessivane/displays/sequence/SequencePaneKinds.h"

#include <string>

#include "stored/Sequence.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"

namespace tessivane {
namespace {

PaneKind::Manager makeSequencePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                   const Value::Dictionary& /*context*/) {
  auto* sequence = dataObject.storedObject.as<Sequence>();
  // A represented object that holds no Sequence yields no manager, so the caller has to expect
  // null.
  if (sequence == nullptr) return nullptr;
  return makeManager<Sequence_DisplayManager>(environment, sequence);
}

}  // namespace

void registerSequencePaneKinds(PaneKindRegistry& registry) {
  registerManagerKind<Sequence_DisplayManager>(registry, {.factory = makeSequencePane});
}

}  // namespace tessivane
