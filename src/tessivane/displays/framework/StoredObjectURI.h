// StoredObjectURI - stored objects named in pane archives and drags by the URI of their ID, resolved
// in the displays' main context only (PaneEnvironment::mainContext): another store's URI or a
// missing object resolves to nothing. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

std::string uriOfObject(const ManagedObject& object);
// The object of mainContext the URI names, or nullptr (also without a context).
ManagedObject* objectOfURI(ManagedObjectContext* mainContext, std::string_view uri);

}  // namespace tessivane
