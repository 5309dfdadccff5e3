// ManagerKindRegistration - how a display folder registers the kind of one of its manager classes:
// the class name is the archive tag and an empty manager of the class is what the archive decodes
// into, so only the rest of the kind (the factory, whether it zooms by copy, how it recovers) is the
// folder's to give.
#pragma once

#include <string>
#include <utility>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

// What a folder gives of the kind of one of its managers.
struct ManagerKind {
  decltype(PaneKind::factory) factory = {};
  bool zoomsByCopy = false;
  decltype(PaneKind::recover) recover = {};
};

// Adds the kind of Manager, at the archive's first version.
template <typename Manager>
void addManagerKind(PaneKindRegistry& registry, ManagerKind kind) {
  registry.add(PaneKind{
      .tag = std::string(Manager::className),
      .version = 1,
      .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<Manager>(environment); },
      .factory = std::move(kind.factory),
      .zoomsByCopy = kind.zoomsByCopy,
      .recover = std::move(kind.recover)});
}

// Adds the kind of Manager, and the test that a manager is one (of the class or derived from it).
template <typename Manager>
void registerManagerKind(PaneKindRegistry& registry, ManagerKind kind) {
  addManagerKind<Manager>(registry, std::move(kind));
  registry.registerKindTest(std::string(Manager::className), [](const DisplayPane_DisplayManager& manager) {
    return dynamic_cast<const Manager*>(&manager) != nullptr;
  });
}

}  // namespace tessivane
