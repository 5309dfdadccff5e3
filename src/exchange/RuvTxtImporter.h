// RuvTxtImporter - reads one ruvTxt document into a managed object context.
//
// It loads the file (UTF-8, at most maximumDocumentBytes), splits it into lines at carriage returns
// and the header line into its cells, makes the document's root object from the first object line
// (its own reader), and then calls the reader of each following line's object in turn
// (RuvTxtEntityReader), each of which reads its line, links its object through the container stack
// and names the next line's object. When the chain ends it marks and names the root
// (RuvTxtRootNaming.h).
//
// The importer holds its context without owning it: the caller keeps it alive during the read. The
// read uses the context directly, so call readDocument() where the context may be used: inside its
// performAndWait, or on the main thread for a main-queue context. One importer reads one document once.
//
// States: created -> readDocument() -> finished (rootObject(), importedObjectName() set as far as
// the document gave them) or failed (the objects made so far stay in the context; the caller
// discards them).
//
// Line ends: a line ends at a carriage return; a line feed is text, except that one line feed right
// after a carriage return is dropped, so that a document whose lines end with CR LF reads like one
// written with CR alone. (No line of a valid document begins with a line feed: each begins with an
// entity name or a tab.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "exchange/RuvTxtImporterProtocol.h"

namespace tessivane {

class Operation;

class RuvTxtImporter final : public RuvTxtImporterProtocol {
public:
  // Larger documents are refused (error 164). The document is read whole, and its lines are kept as
  // views of 16 bytes each: a document of nothing but line ends takes 16 times its size.
  static constexpr std::size_t defaultMaximumDocumentBytes = std::size_t{256} << 20;

  // Without a document the read fails as not readable; without a context it reads into the process
  // delegate's main context.
  RuvTxtImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext* context);

  // The operation that runs the import; kept, not consulted.
  void setImportOperation(std::weak_ptr<Operation> operation) { importOperation_ = std::move(operation); }
  void setMaximumDocumentBytes(std::size_t bytes) { maximumDocumentBytes_ = bytes; }

  // Reads the whole document. Errors: RuvTxtImporterError (the file not readable, the context not
  // saved before the read, a reader's refusal with its line and column), or error 164 of the system's
  // domain, unwrapped, when the file cannot be read as UTF-8 text within the size bound.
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
  std::span<const std::string_view> lines() const override { return lines_; }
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
  [[nodiscard]] Expected<void> loadText();
  [[nodiscard]] Expected<void> runReaderChain();
  // The error of a reader with the line the cursor stands on, when it stands on one.
  Error locatedReaderError(const Error& error) const;

  std::optional<std::filesystem::path> documentURL_;
  ManagedObjectContext* context_;
  std::weak_ptr<Operation> importOperation_;
  std::size_t maximumDocumentBytes_ = defaultMaximumDocumentBytes;
  std::string text_;
  std::vector<std::string_view> headerComponents_;
  Stack<ManagedObject*> containerStack_;
  std::optional<RuvTxtObjectReader> nextReader_;
  std::vector<std::string_view> lines_;
  std::int64_t lineIndex_ = 0;
  std::optional<RuvTxtCells> lineComponents_;
  ManagedObject* rootObject_ = nullptr;
  std::optional<std::string> importedObjectName_;
  std::map<RuvTxtReadWarning, std::size_t> warningCounts_;
};

}  // namespace tessivane
