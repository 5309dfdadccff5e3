// RuvXMLEntityReading - what one entity tells the generic ruvXML entity reader (RuvXMLEntityReader):
// the child elements that create child objects and how each child is linked to its container,
// whether the end of the object's own element lists it in the library, and the name it shows.
//
// An entity registers it in its ExchangeEntity (ruvXMLReading). An entity without one (and without
// an ancestor that has one) is not read by a reader of its own: the importer keeps the parser, so
// only the XML attributes of its element are restored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObject;
class RuvXMLEntityReader;
class XMLImporter;
struct RuvXMLEntityReading;

// A child element that creates a child object: a new object of entityName in the container's
// context, linked to the container before the element's XML attributes are restored.
struct RuvXMLChildElement {
  using Link = std::function<Expected<void>(ManagedObject& container, ManagedObject& child)>;

  std::string elementName;
  std::string entityName;
  Link link;
};

// Sets the child's to-one relationship key to the container.
RuvXMLChildElement::Link linkChildToOne(std::string key);

// The link linkChildToOne makes. A reader that inserts many children of one element finds it in
// the link (Link::target) and sets the relationship it looked up once for the child's entity.
struct ChildToOneLink {
  std::string key;
  Expected<void> operator()(ManagedObject& container, ManagedObject& child) const;
};
// Adds the child to the container's to-many relationship key.
RuvXMLChildElement::Link addChildToMany(std::string key);

struct RuvXMLEntityReading {
  // Compared with the names of the elements inside the object's element, in this order.
  std::vector<RuvXMLChildElement> childElements{};
  // Sets the object's "objectStoreMember" when its own element ends (the group entities).
  bool ownEndSetsObjectStoreMember = false;
  // The object's display name, for the entities that show one; unset for the others, whose
  // imported objects then stay unnamed.
  std::function<std::string(ManagedObject&)> displayName{};
  // For an entity whose reading goes beyond the table: makes its reader (a RuvXMLEntityReader of
  // its own kind). Unset: the generic reader.
  std::function<std::unique_ptr<RuvXMLEntityReader>(XMLImporter&, ManagedObject&, const RuvXMLEntityReading&)>
      makeReader{};
};

}  // namespace tessivane
