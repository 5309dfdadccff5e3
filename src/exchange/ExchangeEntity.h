// ExchangeEntity - what one entity adds to the generic exchange formats: the to-many relationships
// it carries into each format, the extra cells of its ruvTxt line, its own writers where the
// generic ones do not serve, and its XMLExportable answers.
//
// An entity without an entry (and without an ancestor that has one) is written by the generic
// builders alone: its attributes, none of its relationships.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "exchange/RuvXMLEntityReading.h"
#include "exchange/XMLExportable.h"

namespace tessivane {

class ManagedObject;
class RuvTxtBlocks;
class RuvXMLOutput;
struct RuvTxtAttributeRows;

// A to-many relationship written into an object's ruvXML element as a container element that
// holds the related objects' elements, e.g. "proteinID" in "proteinIDs".
struct RuvXMLContainer {
  std::string relationship;
  std::string elementName;
};

// Where an object's ruvTxt line stands: its container's entity name and the container's
// relationship that holds it; both empty for the document's root.
struct RuvTxtContainment {
  std::string_view container;
  std::string_view relationship;
};

struct ExchangeEntity {
  // Written after the attribute children, in this order; a relationship without members writes
  // no container.
  std::vector<RuvXMLContainer> ruvXMLContainers{};
  // How the ruvXML reader reads the entity's objects (RuvXMLEntityReader.h); unset: no reader of
  // their own.
  std::optional<RuvXMLEntityReading> ruvXMLReading{};
  // The to-many relationships whose members' lines follow the object's line, in this order.
  std::vector<std::string> ruvTxtRelationships{};
  // Appends cells after the attribute cells of the object's ruvTxt line (RuvTxtAttributeRows::appendCell).
  std::function<void(ManagedObject&, RuvTxtAttributeRows&)> extraRuvTxtCells{};
  // Replaces the generic asXML: writes the object's whole element (RuvXMLElementWriter.h).
  std::function<void(ManagedObject&, RuvXMLOutput&)> elementWriter{};
  // Replaces the generic ruvTxt row provider: appends the object's lines and those below it.
  std::function<void(ManagedObject&, RuvTxtContainment, RuvTxtBlocks&)> rowProvider{};
  // Replaces the generic ruvXML document writer, e.g. for an entity whose document is streamed from
  // its data files; writes atomically and answers the error of the write.
  std::function<Expected<void>(ManagedObject&, const std::filesystem::path&)> ruvXMLDocumentWriter{};
  // Set for the entities whose objects are exported as documents of their own.
  std::optional<XMLExportable> exportable{};
};

}  // namespace tessivane
