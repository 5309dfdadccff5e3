// RuvTxtImporter - reads one ruvTxt document into a managed object context.
//
// It reads the file line by line (RuvTxtLineStream: UTF-8, each line within its bounds, any number
// of lines), splits the header line into its cells, makes the document's root object from the first
// object line (its own reader), and then calls the reader of each following line's object in turn
// (RuvTxtEntityReader), each of which reads its line, links its object through the container stack
// and names the next line's object. When the chain ends it marks and names the root
// (RuvTxtRootNaming.h). What hostile input could make grow is bounded: a line's bytes and cells,
// and the number of objects the chain makes.
//
// The importer holds its context without owning it: the caller keeps it alive during the read. The
// read uses the context directly, so call readDocument() where the context may be used: inside its
// performAndWait, or on the main thread for a main-queue context. One importer reads one document once.
//
// States: created -> readDocument() -> finished (rootObject(), importedObjectName() set as far as
// the document gave them) or failed (the objects made so far stay in the context; the caller
// discards them).
//
// Line ends: carriage returns, carriage returns with line feeds, or line feeds alone
// (splitRuvTxtLines in RuvTxtText.h says how).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "exchange/RuvTxtImporterProtocol.h"
#include "exchange/RuvTxtLineStream.h"

namespace tessivane {

class Operation;

class RuvTxtImporter final : public RuvTxtImporterProtocol {
public:
  // A document with a longer line, a line of more cells or more objects is refused (error 164).
  static constexpr RuvTxtLineStream::Limits defaultLineLimits{};
  static constexpr std::size_t defaultMaximumObjects = std::size_t{32} << 20;

  // Reads into context, which outlives the importer. Without a document the read fails as not readable.
  RuvTxtImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context);

  // The operation that runs the import; kept, not consulted.
  void setImportOperation(std::weak_ptr<Operation> operation) { importOperation_ = std::move(operation); }
  void setLineLimits(RuvTxtLineStream::Limits limits) { lineLimits_ = limits; }
  void setMaximumObjects(std::size_t count) { maximumObjects_ = count; }

  // Reads the whole document. Errors: RuvTxtImporterError (the file not readable, the context not
  // saved before the read, a reader's refusal with its line and column), or error 164 of the system's
  // domain, unwrapped, when the file cannot be read as UTF-8 text within the bounds.
  [[nodiscard]] Expected<void> readDocument();

  // The importer's own reader, the first of the chain: makes the root object from the current line.
  [[nodiscard]] Expected<void> readRuvTxtObject(RuvTxtImporterProtocol& importer);

  ManagedObject* rootObject() const { return rootObject_; }
  const std::optional<std::string>& importedObjectName() const { return importedObjectName_; }

  // RuvTxtImporterProtocol
  ManagedObjectContext* managedObjectContext() const override { return context_; }
  std::span<const std::string_view> headerComponents() const override { return headerComponents_; }
  Stack<ManagedObject*>& containerStack() override { return containerStack_; }
  const std::optional<RuvTxtObjectReader>& nextReader() const override { return nextReader_; }
  void setNextReader(std::optional<RuvTxtObjectReader> reader) override { nextReader_ = reader; }
  std::optional<std::string_view> line(std::int64_t index) const override;
  std::int64_t lineIndex() const override { return lineIndex_; }
  void setLineIndex(std::int64_t index) override { lineIndex_ = index; }
  const std::optional<RuvTxtCells>& lineComponents() const override { return lineComponents_; }
  void setLineComponents(std::optional<RuvTxtCells> cells) override { lineComponents_ = std::move(cells); }
  std::optional<std::size_t> indexOfHeaderComponent(std::string_view name,
                                                    std::optional<std::size_t> startingAt = std::nullopt) const override;
  void addWarning(RuvTxtReadWarning warning, std::size_t count) override { warningCounts_[warning] += count; }
  // The warnings of that kind the readers counted.
  std::size_t warningCount(RuvTxtReadWarning warning) const;

private:
  [[nodiscard]] Expected<void> saveContextBeforeReading();
  [[nodiscard]] Expected<void> openDocument();
  [[nodiscard]] Expected<void> runReaderChain();
  // The error that ended the line stream early, as the file's read error.
  std::optional<Error> streamError() const;
  // The error of a reader with the line the cursor stands on, when it stands on one.
  Error locatedReaderError(const Error& error) const;

  std::optional<std::filesystem::path> documentURL_;
  ManagedObjectContext* context_;  // never null
  std::weak_ptr<Operation> importOperation_;
  RuvTxtLineStream::Limits lineLimits_ = defaultLineLimits;
  std::size_t maximumObjects_ = defaultMaximumObjects;
  // The lines read and still kept: from windowStart_ on, none more than two before the cursor.
  mutable std::optional<RuvTxtLineStream> stream_;
  mutable std::deque<std::string> window_;
  mutable std::int64_t windowStart_ = 0;
  std::string header_;
  std::vector<std::string_view> headerComponents_;
  Stack<ManagedObject*> containerStack_;
  std::optional<RuvTxtObjectReader> nextReader_;
  std::int64_t lineIndex_ = 0;
  std::optional<RuvTxtCells> lineComponents_;
  ManagedObject* rootObject_ = nullptr;
  std::optional<std::string> importedObjectName_;
  std::map<RuvTxtReadWarning, std::size_t> warningCounts_;
};

}  // namespace tessivane
