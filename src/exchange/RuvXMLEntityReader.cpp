// RuvXMLEntityReader - the generic ruvXML reader of one stored object.
#include "exchange/RuvXMLEntityReader.h"

#include <array>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/RelationshipSet.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

// Turns parser events inside one object's element into attribute values and child objects. A start
// tag either makes a child and hands the parser to that child's reader, or is counted as a plain
// element whose text is collected. An end tag restores an attribute, or, with no plain element
// open, ends the object and pops this reader from the importer's delegate stack. The text and the
// flag that says whether to collect it live in the importer and are shared by the readers on that
// stack.
constexpr std::string_view objectStoreMemberKey = "objectStoreMember";

const RuvXMLEntityReading& emptyRuvXMLEntityReading() {
  // Static because readers keep a pointer to their reading; a local table would be gone while the
  // reader still uses it.
  static const RuvXMLEntityReading reading;
  return reading;
}

}  // namespace

RuvXMLChildElement::Link linkChildToOne(std::string key) { return ChildToOneLink{std::move(key)}; }

Expected<void> ChildToOneLink::operator()(ManagedObject& container, ManagedObject& child) const {
  // Looked up as a relationship at once: the child's attributes are no candidates for a link.
  const RelationshipDescription* relationship = child.entity().relationship(key);
  if (relationship == nullptr) return child.setValueForKey(key, PropertyValue(&container));  // reports the unknown key
  return child.setValueForRelationship(*relationship, PropertyValue(&container));
}

RuvXMLChildElement::Link addChildToMany(std::string key) {
  return [key = std::move(key)](ManagedObject& container, ManagedObject& child) -> Expected<void> {
    Expected<RelationshipSet> members = container.mutableSetValueForKey(key);
    if (!members) return unexpected(members.error());
    return members->insert(&child);
  };
}

RuvXMLEntityReader::RuvXMLEntityReader(XMLImporter& importer, ManagedObject& object, const RuvXMLEntityReading& reading)
    : importer_(importer), object_(&object), reading_(&reading) {}

// Resetting the count matters: a leftover 1 would make the new object's own end tag pass for that
// of a plain element, and the reader would never be popped.
void RuvXMLEntityReader::restart(ManagedObject& object, const RuvXMLEntityReading& reading) {
  object_ = &object;
  reading_ = &reading;
  openElements_ = 0;
}

void RuvXMLEntityReader::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  if (object_->managedObjectContext() == nullptr) return;
  for (const RuvXMLChildElement& child : reading_->childElements) {
    if (child.elementName == name) {
      startChildObject(parser, child, attributes);
      return;
    }
  }
  ++openElements_;
  importer_.setReadCharacters(true);
}

// Appends, since a parser may deliver one element's text in several calls.
void RuvXMLEntityReader::characters(XMLParser& parser, std::string_view text) {
  if (importer_.readCharacters()) importer_.appendToValueString(parser, text);
}

void RuvXMLEntityReader::endElement(XMLParser& parser, std::string_view name) {
  // A child object's tags are not counted here: its reader consumes its end tag. Zero therefore
  // means the object's own end.
  if (openElements_ == 0) {
    endOwnElement(parser);
    return;
  }
  --openElements_;
  // Of nested plain elements only the inner one restores a value: in a "proteinIDs" element around
  // one text element, the count goes 1, 2, 1, 0, and the inner end has already switched collecting
  // off when the outer one arrives.
  if (!importer_.readCharacters()) return;
  importer_.restoreAttributeFromText(*object_, name, importer_.valueString());
  importer_.setReadCharacters(false);
  importer_.clearValueString();
}

void RuvXMLEntityReader::endOwnElement(XMLParser& parser) {
  if (reading_->ownEndSetsObjectStoreMember) {
    // Set before the pop, while this reader and its object_ are certain to be there.
    if (Expected<void> set = object_->setValueForKey(objectStoreMemberKey, PropertyValue(true)); !set) {
      parser.abortParsing(set.error().withContext(fmt::format("the end of the element \"{}\"", object_->entity().name())));
      return;
    }
  }
  importer_.popDelegate(parser);  // may destroy this reader once the call has returned
}

void RuvXMLEntityReader::startChildObject(XMLParser& parser, const RuvXMLChildElement& child, const XMLAttributes& attributes) {
  Expected<ManagedObject*> made = importer_.insertLinkedChild(*object_, child);
  if (!made) {
    parser.abortParsing(made.error().withContext(
        fmt::format("the element \"{}\" in \"{}\"", child.elementName, object_->entity().name())));
    return;
  }
  ManagedObject& childObject = **made;
  importer_.restoreAttributesFromXML(childObject, attributes);
  // Passing true gives even a child without a reading its own reader. Otherwise the child's end
  // tag would arrive here uncounted and be taken for the end of this object.
  ignoreResult(importer_.handParserTo(parser, childObject, true), "always read: the generic reader takes it at least");
  // Drops text collected in the container so that it does not run into the child's first value.
  importer_.setReadCharacters(false);
  importer_.clearValueString();
}

// Walks from the entity up through its parents. An entry without a ruvXMLReading does not stop the
// walk, and the nearest reading wins whole; readings are not merged. The pointer leads into the
// registry's entry and is valid only as long as that entry.
const RuvXMLEntityReading* ruvXMLReadingOf(const ExchangeRegistry& registry, const EntityDescription& entity) {
  for (const EntityDescription* current = &entity; current != nullptr; current = current->parentEntity()) {
    const ExchangeEntity* entry = registry.entry(*current);
    if (entry != nullptr && entry->ruvXMLReading) return &*entry->ruvXMLReading;
  }
  return nullptr;
}

// A reading's own makeReader goes before the importer's generic reader. Null comes from here only
// when no reading is found and alwaysRead is false, or when makeReader itself answers null.
std::unique_ptr<RuvXMLEntityReader> makeRuvXMLEntityReader(XMLImporter& importer, ManagedObject& object, bool alwaysRead) {
  const RuvXMLEntityReading* reading = importer.readingOf(object.entity());
  if (reading == nullptr) {
    if (!alwaysRead) return nullptr;
    return importer.genericReader(object, emptyRuvXMLEntityReading());
  }
  if (reading->makeReader) return reading->makeReader(importer, object, *reading);
  return importer.genericReader(object, *reading);
}

}  // namespace tessivane
