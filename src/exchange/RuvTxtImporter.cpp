// RuvTxtImporter - reads one ruvTxt document into a managed object context.
#include "exchange/RuvTxtImporter.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/io/BoundedFileRead.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/Utf8Text.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRootNaming.h"
#include "exchange/RuvTxtText.h"

namespace tessivane {
namespace {

// Where the first byte that is no UTF-8 lies, as the user counts: lines from 1 (split at carriage
// returns), bytes within the line from 1.
Error malformedUtf8Error(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = static_cast<std::size_t>(std::ranges::count(before, '\r')) + 1;
  const std::size_t lineStart = before.rfind('\r') == std::string_view::npos ? 0 : before.rfind('\r') + 1;
  return Error::malformedInput(fmt::format("The text is not UTF-8: the byte in line {}, column {} begins no character.",
                                           line, offset - lineStart + 1));
}

}  // namespace

RuvTxtImporter::RuvTxtImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext* context)
    : documentURL_(std::move(documentURL)), context_(context) {}

Expected<void> RuvTxtImporter::readDocument() {
  if (context_ == nullptr) {
    if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) context_ = &delegate->managedObjectContext();
  }
  if (!documentURL_) return unexpected(RuvTxtImporterError::ruvTxtFileNotReadable());
  if (Expected<void> saved = saveContextBeforeReading(); !saved) return saved;
  if (Expected<void> loaded = loadText(); !loaded) return loaded;
  lines_ = splitRuvTxtLines(text_);
  headerComponents_ = splitRuvTxtCells(lines_.front());
  lineIndex_ = 1;
  if (Expected<void> read = runReaderChain(); !read) return read;
  if (rootObject_ != nullptr) importedObjectName_ = markAndNameImportedRoot(*rootObject_);
  return {};
}

Expected<void> RuvTxtImporter::saveContextBeforeReading() {
  if (context_ == nullptr) return {};
  Expected<void> saved = unexpected(Error::internal("the context did not run the save"));
  Expected<void> ran = context_->performAndWait([&] { saved = context_->save(); });
  if (!ran) saved = unexpected(ran.error());
  if (!saved) return unexpected(RuvTxtImporterError::managedObjectContextCannotSave(saved.error()));
  return {};
}

Expected<void> RuvTxtImporter::loadText() {
  Expected<std::string> bytes = readFileUpTo(*documentURL_, maximumDocumentBytes_);
  const std::string fileName = documentURL_->filename().string();
  if (!bytes) {
    const Error& error = bytes.error();
    if (error.is(Error::Code::notFound) || error.is(Error::Code::malformedInput))
      return unexpected(RuvTxtImporterError::ruvTxtFileNotReadable());
    return unexpected(ruvtxt::fileNotReadError(error, fileName));
  }
  if (std::optional<std::size_t> offset = firstMalformedUtf8Offset(*bytes))
    return unexpected(ruvtxt::fileNotReadError(malformedUtf8Error(*bytes, *offset), fileName));
  text_ = std::move(*bytes);
  return {};
}

Expected<void> RuvTxtImporter::runReaderChain() {
  if (Expected<void> first = readRuvTxtObject(*this); !first) return unexpected(locatedReaderError(first.error()));
  while (nextReader_) {
    const RuvTxtObjectReader reader = *nextReader_;
    Expected<void> read = reader.reader->readRuvTxtObject(*reader.object, *this);
    if (!read) return unexpected(locatedReaderError(read.error()));
  }
  return {};
}

Error RuvTxtImporter::locatedReaderError(const Error& error) const {
  if (lineIndex_ < 0 || static_cast<std::size_t>(lineIndex_) >= lines_.size()) return error;
  return RuvTxtImporterError::withLine(error, static_cast<std::size_t>(lineIndex_) + 1);
}

Expected<void> RuvTxtImporter::readRuvTxtObject(RuvTxtImporterProtocol& importer) {
  ManagedObjectContext* context = importer.managedObjectContext();
  PersistentStoreCoordinator* coordinator = context != nullptr ? context->persistentStoreCoordinator() : nullptr;
  if (coordinator == nullptr) return unexpected(RuvTxtImporterError::readerError(ruvtxt::environmentNotSetUpError()));
  const ManagedObjectModel& model = coordinator->managedObjectModel();

  const std::span<const std::string_view> lines = importer.lines();
  std::int64_t index = importer.lineIndex();
  importer.setNextReader(std::nullopt);
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return {};
  RuvTxtCells cells = importer.lineComponents() ? *importer.lineComponents()
                                                : splitRuvTxtCells(lines[static_cast<std::size_t>(index)]);
  // Only an empty cursor left by a reader has no cells; the root then stands on a later line.
  while (cells.empty() && static_cast<std::size_t>(index) + 1 < lines.size())
    cells = splitRuvTxtCells(lines[static_cast<std::size_t>(++index)]);
  importer.setLineComponents(cells);
  importer.setLineIndex(index);
  if (cells.empty()) return {};

  const std::string_view name = cells[0];
  const EntityDescription* entity = name.empty() ? nullptr : model.entity(name);
  if (entity == nullptr)
    return unexpected(RuvTxtImporterError::readerError(ruvtxt::unknownEntityError(name), std::nullopt, 1));
  Expected<ManagedObject*> root = context->insertNewObjectForEntityForName(name);
  if (!root) return unexpected(RuvTxtImporterError::readerError(root.error(), std::nullopt, 1));
  const RuvTxtEntityReader* reader = RuvTxtReaderRegistry::shared().reader(*entity);
  if (reader == nullptr) {
    // The read runs on the context's queue, so the refused object goes at once rather than later.
    (void)context->deleteObject(*root);  // a new object of this context: its deletion cannot fail
    return unexpected(RuvTxtImporterError::readerError(ruvtxt::notReadableEntityError(name), std::nullopt, 1));
  }
  rootObject_ = *root;
  importer.setNextReader(RuvTxtObjectReader{*root, reader});
  return {};
}

std::optional<std::size_t> RuvTxtImporter::indexOfHeaderComponent(std::string_view name,
                                                                  std::optional<std::size_t> startingAt) const {
  for (std::size_t index = startingAt.value_or(0); index < headerComponents_.size(); ++index)
    if (headerComponents_[index] == name) return index;
  return std::nullopt;
}

std::size_t RuvTxtImporter::warningCount(RuvTxtReadWarning warning) const {
  auto found = warningCounts_.find(warning);
  return found != warningCounts_.end() ? found->second : 0;
}

}  // namespace tessivane
