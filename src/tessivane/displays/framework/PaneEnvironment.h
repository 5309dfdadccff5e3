// PaneEnvironment - what the application lends every display manager: the main context whose saves
// the managers follow and in which the URIs of archives and drags resolve, and the kinds of display
// from which a manager makes or reads back the displays it holds. The pane-kind registry's factory
// hands it to each manager it makes, and a manager hands its own to the managers it makes itself;
// the application builds one when it opens its store, each test one for its fixture.
//
// A small value: copies name the same context and registry, which outlive every manager. Main
// thread only.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class DisplayPane_DisplayManager;
class ManagedObject;
class ManagedObjectContext;
class PaneKindRegistry;
struct RepresentedObject;

struct PaneEnvironment {
  // The main context; nullptr for displays outside a store.
  ManagedObjectContext* mainContext = nullptr;
  // The kinds of display; nullptr: the application's (PaneKindRegistry::shared()).
  const PaneKindRegistry* paneKinds = nullptr;

  const PaneKindRegistry& kinds() const;
  // The object of the main context that uri names, or nullptr (StoredObjectURI).
  ManagedObject* objectOfURI(std::string_view uri) const;
  // A manager read back from its archive, in this environment; never nullptr (PaneKindRegistry::decode).
  std::shared_ptr<DisplayPane_DisplayManager> decodePane(std::span<const std::uint8_t> archive) const;
  // A manager from the display factory for dataObject and context, in this environment, or nullptr.
  std::shared_ptr<DisplayPane_DisplayManager> newPaneForDataObject(const RepresentedObject& dataObject,
                                                                   const Value::Dictionary& context) const;
};

}  // namespace tessivane
