// RuvTxtImporterProtocol - the importer of a ruvTxt document as its readers see it: the context to
// read into, the header, the lines, the cursor (the current line's index and cells), the container
// stack and the reader of the current line.
//
// The lines and cells are views into the document's text. The importer may read the lines as the
// cursor moves and let go of them behind it: a line stays valid while the cursor is at most two
// lines past it. RuvTxtImporter is the implementation; tests may make their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/Stack.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;
class RuvTxtEntityReader;

// The cells of one line: the text between tabs (no quoting, no escapes). A line always has at least
// one cell; an empty list stands for "no line".
using RuvTxtCells = std::vector<std::string_view>;

// What a reader passed over without failing the read, for the import to report once per file.
enum class RuvTxtReadWarning {
  correlatedPrecursorWithoutSelection,  // a candidate line whose precursor selection names nothing here
};

// The reader of the current line: an object of the document with its entity's reader.
struct RuvTxtObjectReader {
  ManagedObject* object = nullptr;
  const RuvTxtEntityReader* reader = nullptr;
};

class RuvTxtImporterProtocol {
public:
  virtual ~RuvTxtImporterProtocol() = default;

  // The context objects are inserted into; nullptr when there is none.
  virtual ManagedObjectContext* managedObjectContext() const = 0;
  // The header line's cells: "Object", "Container", "Container-Object Relationship", then attribute
  // names.
  virtual std::span<const std::string_view> headerComponents() const = 0;
  // The containers of the objects being read; the top is the current container.
  virtual Stack<ManagedObject*>& containerStack() = 0;
  // The reader of the current line; none ends the read.
  virtual const std::optional<RuvTxtObjectReader>& nextReader() const = 0;
  virtual void setNextReader(std::optional<RuvTxtObjectReader> reader) = 0;
  // The line of the document at index (the header is line 0); none past the last line, before the
  // first and for lines let go of (more than two before the cursor).
  virtual std::optional<std::string_view> line(std::int64_t index) const = 0;
  // The current line's index; may lie outside the lines (readers check).
  virtual std::int64_t lineIndex() const = 0;
  virtual void setLineIndex(std::int64_t index) = 0;
  // The current line's cells when a reader has split it already.
  virtual const std::optional<RuvTxtCells>& lineComponents() const = 0;
  virtual void setLineComponents(std::optional<RuvTxtCells> cells) = 0;
  // The index of the first header cell equal to name, from startingAt (0 when not given) on;
  // nullopt when there is none, also for a start beyond the header.
  virtual std::optional<std::size_t> indexOfHeaderComponent(std::string_view name,
                                                            std::optional<std::size_t> startingAt = std::nullopt) const = 0;
  // Counts count warnings of that kind; an importer that does not report them ignores them.
  virtual void addWarning(RuvTxtReadWarning warning, std::size_t count) { (void)warning, (void)count; }
};

}  // namespace tessivane
