// PaneDataObjectCopy - the copy of a pane's data object that a pane dropped with Option opens: a
// stored object's store copy in its own context (named with " copy") when its class makes one, a
// data graph's objects copied one by one into a new container, and anything else as it is. The copy
// is left unsaved. Main thread.
#pragma once

#include "platform/core/Error.h"
#include "tessivane/displays/framework/RepresentedObject.h"

namespace tessivane {

[[nodiscard]] Expected<RepresentedObject> copyOfDataObject(const RepresentedObject& object);

}  // namespace tessivane
