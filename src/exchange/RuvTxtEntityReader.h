// RuvTxtEntityReader - the generic reader of one object line of a ruvTxt document.
//
// A document is read one line, and so one object, at a time: the importer (RuvTxtImporter) calls the
// reader of the current line's object, which
//   1. fills the object's attributes from the line's cells (each under the header cell that names
//      its attribute; an empty cell leaves its attribute as it is),
//   2. places the object in the graph by the container stack, as its Containment says: a root pops
//      the top and pushes itself; a contained object is linked into the top container by the
//      relationship its line names (cell 2; no link when cell 1 is empty or the stack is empty), and
//      pushed as well when the following lines belong to it,
//   3. moves the importer to the next line, and
//   4. creates the object that line names and hands reading on to it (RuvTxtImporterProtocol::
//      nextReader), or ends the read: at the end of the text, at a line whose first cell is empty, or
//      after the object's child value rows.
// Every failure is an error RuvTxtImporterError::readerError wrapping an error of RuvTxtErrors.h, and
// leaves nextReader empty: what was read before stays in the context, for the caller to discard.
//
// Entities configure the reader (Options) or derive from it and override the hooks; a sub-entity's
// reader derives from its parent's. The protected steps are the pieces of the algorithm for readers
// that read more than one line (child rows, data lines). Registered per entity in
// RuvTxtReaderRegistry. Stateless and shared: call on the thread of the importer's context.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/RuvTxtImporterProtocol.h"

namespace tessivane {

class EntityDescription;
class ManagedObjectModel;

// Links an object to the objects that the names in one cell of its line name: the cell under the
// header column, split at ";", each name fetched among the objects of entityName (without
// sub-entities) whose nameAttribute equals it, the first match added to relationship. Empty names
// are skipped; a name that matches several objects links the first and logs a line; a failed fetch
// links nothing for its name.
struct RuvTxtNameLookup {
  std::string column;
  std::string entityName;
  std::string nameAttribute;
  std::string relationship;
};

class RuvTxtEntityReader {
public:
  enum class Containment {
    root,             // pops the container stack's top and pushes the object
    linked,           // links the object into the top container; the stack stays as it is
    linkedAndPushed,  // links the object, then pushes it above its container
  };

  struct Options {
    Containment containment = Containment::root;
    // Cells under header names that are no attribute of the entity are skipped, not refused (159).
    bool skipsUnknownAttributes = false;
    // Header names accepted beside the entity's attributes; their cells restore nothing and are left
    // to didRestoreAttributes.
    std::vector<std::string> extraColumns{};
    // The top of the container stack is popped when the next line's object names one of these
    // entities (checked after the next object is made, before it is known to be a reader).
    std::vector<std::string> popsWhenNextObjectIs{};
    std::optional<RuvTxtNameLookup> nameLookup{};
  };

  RuvTxtEntityReader() = default;
  explicit RuvTxtEntityReader(Options options) : options_(std::move(options)) {}
  virtual ~RuvTxtEntityReader() = default;

  const Options& options() const { return options_; }

  // Reads object's line, the importer's current line, and hands on to the next line's object.
  [[nodiscard]] virtual Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const;

protected:
  // ---- Hooks ---------------------------------------------------------------------------------
  // After the attributes were restored, before the object is placed: the name lookup when one is
  // configured.
  [[nodiscard]] virtual Expected<void> didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                            RuvTxtImporterProtocol& importer) const;
  // The next line names nextEntityName and its object has been made: pops the stack as
  // popsWhenNextObjectIs says.
  virtual void adjustContainerStackForNextObject(std::string_view nextEntityName, Stack<ManagedObject*>& stack) const;
  // The object cell of the object's child value rows ("ChromatographicIon"); none by default.
  virtual std::optional<std::string_view> childValueRowName() const { return std::nullopt; }
  // Reads the child value rows, starting at the importer's current line (the first of them), and
  // leaves the cursor on the line after them; the read of the document ends there.
  [[nodiscard]] virtual Expected<void> readChildValueRows(ManagedObject& object, RuvTxtImporterProtocol& importer) const;

  // ---- Steps -----------------------------------------------------------------------------------
  // Errors are reader errors (RuvTxtImporterError) unless said otherwise.
  //
  // The model of the importer's context (154 without context, coordinator or model).
  [[nodiscard]] static Expected<const ManagedObjectModel*> readingModel(const RuvTxtImporterProtocol& importer);
  // The object's entity name, "Object Name" when it has none.
  static std::string_view objectNameForMessages(const ManagedObject& object);
  // The current line's cells: lineComponents, else the line at lineIndex split (155 when lineIndex
  // lies outside the lines).
  [[nodiscard]] static Expected<RuvTxtCells> currentCells(const RuvTxtImporterProtocol& importer);
  // The texts of cells from index 3 on, each under its header name; empty cells are skipped. 160 for
  // a value beyond the header, 159 for a name hasAttribute refuses (skipped instead when
  // skipUnknown).
  [[nodiscard]] static Expected<std::vector<AttributeText>> attributeTexts(
      const RuvTxtCells& cells, std::span<const std::string_view> header,
      const std::function<bool(std::string_view)>& hasAttribute, std::string_view objectName, bool skipUnknown);
  // Links object into the top container by the relationship in cells[2]; nothing when cells[1] is
  // empty or the stack is empty. 160 when the container has no such relationship or it holds no
  // objects of object's entity.
  [[nodiscard]] static Expected<void> linkToTopContainer(ManagedObject& object, const RuvTxtCells& cells,
                                                         RuvTxtImporterProtocol& importer);
  // Moves the cursor one line on and answers that line's cells; at the last line the index stays and
  // the cells are empty. An empty line is one empty cell.
  static RuvTxtCells moveToNextLine(RuvTxtImporterProtocol& importer);
  // Makes the object the next line names and hands reading on to it (158 for an unknown entity, 157
  // for one without reader; the refused object is deleted again).
  [[nodiscard]] Expected<void> handOnToNextObject(RuvTxtImporterProtocol& importer, const ManagedObjectModel& model,
                                                  std::string_view nextEntityName) const;

private:
  [[nodiscard]] Expected<void> placeInGraph(ManagedObject& object, const RuvTxtCells& cells,
                                            RuvTxtImporterProtocol& importer) const;
  [[nodiscard]] Expected<void> linkByNames(ManagedObject& object, const RuvTxtCells& cells,
                                           RuvTxtImporterProtocol& importer) const;

  Options options_{};
};

}  // namespace tessivane
