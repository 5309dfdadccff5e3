#include "tessivane/displays/framework/PaneEnvironment.h"

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/StoredObjectURI.h"

namespace tessivane {

const PaneKindRegistry& PaneEnvironment::kinds() const {
  return paneKinds != nullptr ? *paneKinds : PaneKindRegistry::shared();
}

ManagedObject* PaneEnvironment::objectOfURI(std::string_view uri) const {
  return tessivane::objectOfURI(mainContext, uri);
}

std::shared_ptr<DisplayPane_DisplayManager> PaneEnvironment::decodePane(std::span<const std::uint8_t> archive) const {
  return kinds().decode(*this, archive);
}

std::shared_ptr<DisplayPane_DisplayManager> PaneEnvironment::newPaneForDataObject(
    const RepresentedObject& dataObject, const Value::Dictionary& context) const {
  return kinds().newViewControllerForDataObject(*this, dataObject, context);
}

}  // namespace tessivane
