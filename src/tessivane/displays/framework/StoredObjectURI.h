// StoredObjectURI - stored objects named in pane archives and drags by the URI of their ID, resolved
// in the displays' main context only: another store's URI or a missing object resolves to nothing.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

class ManagedObject;

std::string uriOfObject(const ManagedObject& object);
// The object of the main context the URI names, or nullptr.
ManagedObject* objectOfURI(std::string_view uri);

}  // namespace tessivane
