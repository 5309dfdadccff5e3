// XMLExportable - what an entity whose objects leave the system as ruvXML documents of their own
// answers: the object's display name (empty when it has none) and the display name of its kind.
//
// The entity is the object's own and the document writer is the one writeRuvXMLDocument for all
// (RuvXMLDocumentWriter.h); an entity is exportable when its ExchangeEntity carries an XMLExportable.
#pragma once

#include <functional>
#include <string>

namespace tessivane {

class ManagedObject;

struct XMLExportable {
  std::function<std::string(ManagedObject&)> objectName;
  std::function<std::string(ManagedObject&)> kindOfObject;
};

// The XMLExportable of object's entity, or of its nearest ancestor that registered one; nullptr
// when the object cannot be exported as a document of its own.
const XMLExportable* xmlExportable(const ManagedObject& object);

}  // namespace tessivane
