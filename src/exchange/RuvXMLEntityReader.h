// RuvXMLEntityReader - the generic ruvXML reader of one stored object: the parser's handler from
// the start of the object's element to its end, configured by its entity's RuvXMLEntityReading.
//
// Inside the object's element:
//   - an element named in the table's child elements inserts a child object into the object's
//     context, links it to the object, restores its XML attributes and hands the parser to the
//     child's reader, which hands it back when the child's element ends;
//   - any other element carries the text of one attribute (strings, binary data and transformables
//     are written as child elements): its text collects in the importer's valueString and restores
//     the attribute named like the element when it ends (a name that is no attribute is ignored,
//     so container elements such as "proteinIDs" pass);
//   - the end of the object's own element (sets "objectStoreMember" when the table says so and)
//     hands the parser back to the entry below it on the importer's delegate stack.
// A child that cannot be inserted or linked stops the parse with an error that says where.
//
// Entities whose reading goes beyond the table derive from this class (RuvXMLEntityReading::makeReader).
// Used on the thread of the importer's parse only.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/xml/XMLParserHandler.h"
#include "exchange/RuvXMLEntityReading.h"

namespace tessivane {

class EntityDescription;
class ExchangeRegistry;
class ManagedObject;
class XMLImporter;

class RuvXMLEntityReader : public XMLParserHandler {
public:
  RuvXMLEntityReader(XMLImporter& importer, ManagedObject& object, const RuvXMLEntityReading& reading);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  ManagedObject& object() const { return *object_; }
  XMLImporter& importer() const { return importer_; }
  // Reads another object, as a reader made for it would: the importer reuses generic readers.
  void restart(ManagedObject& object, const RuvXMLEntityReading& reading);

protected:
  // Inserts and links the child of child's element and hands it the parser.
  void startChildObject(XMLParser& parser, const RuvXMLChildElement& child, const XMLAttributes& attributes);
  // The end of the object's own element.
  virtual void endOwnElement(XMLParser& parser);

private:
  XMLImporter& importer_;
  ManagedObject* object_;
  const RuvXMLEntityReading* reading_;
  // Elements open inside the object's element that are not child objects.
  std::size_t openElements_ = 0;
};

// The reading that entity, or its nearest ancestor with one, registered in registry; nullptr when
// none did.
const RuvXMLEntityReading* ruvXMLReadingOf(const ExchangeRegistry& registry, const EntityDescription& entity);

// The reader of object by its entity's reading; without one, the generic reader with an empty table
// when alwaysRead is set, else nullptr.
std::unique_ptr<RuvXMLEntityReader> makeRuvXMLEntityReader(XMLImporter& importer, ManagedObject& object, bool alwaysRead);

}  // namespace tessivane
