// RuvTxtImporter - reads one ruvTxt document into a managed object context.
#include "exchange/RuvTxtImporter.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRootNaming.h"
#include "exchange/RuvTxtText.h"

namespace tessivane {

RuvTxtImporter::RuvTxtImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context)
    : documentURL_(std::move(documentURL)), context_(&context) {}

Expected<void> RuvTxtImporter::readDocument() {
  if (!documentURL_) return unexpected(RuvTxtImporterError::ruvTxtFileNotReadable());
  if (Expected<void> saved = saveContextBeforeReading(); !saved) return saved;
  if (Expected<void> opened = openDocument(); !opened) return opened;
  header_ = std::string(line(0).value_or(std::string_view()));
  // line() gives no value both at the end of the text and on a failed read, so the stream has to
  // be asked which it was.
  if (std::optional<Error> failed = streamError()) return unexpected(*failed);
  headerComponents_ = splitRuvTxtCells(header_);
  lineIndex_ = 1;
  Expected<void> read = runReaderChain();
  // A line that could not be read ends the lines early: that, not what the readers made of the end.
  if (std::optional<Error> failed = streamError()) return unexpected(*failed);
  if (!read) return read;
  // Reached only after a complete read, so a document that failed leaves no imported name.
  if (rootObject_ != nullptr) importedObjectName_ = markAndNameImportedRoot(*rootObject_);
  return {};
}

Expected<void> RuvTxtImporter::saveContextBeforeReading() {
  Expected<void> saved = unexpected(Error::internal("the context did not run the save"));
  Expected<void> ran = context_->performAndWait([&] { saved = context_->save(); });
  if (!ran) saved = unexpected(ran.error());
  // Wrapped as a case of its own, which lets the import operation report a failed save rather than
  // a bad document.
  if (!saved) return unexpected(RuvTxtImporterError::managedObjectContextCannotSave(saved.error()));
  return {};
}

Expected<void> RuvTxtImporter::openDocument() {
  Expected<RuvTxtLineStream> stream = RuvTxtLineStream::open(*documentURL_, lineLimits_);
  if (!stream) {
    // A missing file gets the importer's own error; other failures to open keep their cause.
    if (stream.error().is(Error::Code::notFound)) return unexpected(RuvTxtImporterError::ruvTxtFileNotReadable());
    return unexpected(ruvtxt::fileNotReadError(stream.error(), documentURL_->filename().string()));
  }
  stream_.emplace(std::move(*stream));
  return {};
}

std::optional<Error> RuvTxtImporter::streamError() const {
  if (!stream_ || !stream_->error()) return std::nullopt;
  return ruvtxt::fileNotReadError(*stream_->error(), documentURL_->filename().string());
}

// The view points into the window, so it is valid only until its line is dropped. Calling this may
// read further lines and drop old ones, although it is const.
std::optional<std::string_view> RuvTxtImporter::line(std::int64_t index) const {
  // The readers look at the current line and the next, and may still hold the cells of the one
  // before: older lines go.
  constexpr std::int64_t keptBehindCursor = 2;
  // Lines before the window are gone for good, since the stream does not go back.
  if (index < windowStart_) return std::nullopt;
  while (index >= windowStart_ + static_cast<std::int64_t>(window_.size())) {
    std::optional<std::string> next = stream_ ? stream_->nextLine() : std::nullopt;
    if (!next) return std::nullopt;
    window_.push_back(std::move(*next));
    while (!window_.empty() && windowStart_ < std::min(lineIndex_, index) - keptBehindCursor) {
      window_.pop_front();
      ++windowStart_;
    }
  }
  return window_[static_cast<std::size_t>(index - windowStart_)];
}

Expected<void> RuvTxtImporter::runReaderChain() {
  if (Expected<void> first = readRuvTxtObject(*this); !first) return unexpected(locatedReaderError(first.error()));
  std::size_t objects = 0;
  while (nextReader_) {
    // The count goes up before the reader runs: with a maximum of 3, three readers run and the
    // fourth is refused. This also ends a chain whose readers keep setting a next one.
    if (++objects > maximumObjects_)
      return unexpected(ruvtxt::fileNotReadError(
          Error::limitExceeded(fmt::format("The document holds more than {} objects.", maximumObjects_)),
          documentURL_->filename().string()));
    // Copied because the reader may replace nextReader_ while it runs.
    const RuvTxtObjectReader reader = *nextReader_;
    Expected<void> read = reader.reader->readRuvTxtObject(*reader.object, *this);
    if (!read) return unexpected(locatedReaderError(read.error()));
  }
  return {};
}

Error RuvTxtImporter::locatedReaderError(const Error& error) const {
  if (lineIndex_ < 0 || lineIndex_ >= windowStart_ + static_cast<std::int64_t>(window_.size())) return error;
  return RuvTxtImporterError::withLine(error, static_cast<std::size_t>(lineIndex_) + 1);
}

Expected<void> RuvTxtImporter::readRuvTxtObject(RuvTxtImporterProtocol& importer) {
  ManagedObjectContext* context = importer.managedObjectContext();
  // The model that knows the entity names is reached through the coordinator, so without a context
  // or coordinator nothing can be read.
  PersistentStoreCoordinator* coordinator = context != nullptr ? context->persistentStoreCoordinator() : nullptr;
  if (coordinator == nullptr) return unexpected(RuvTxtImporterError::readerError(ruvtxt::environmentNotSetUpError()));
  const ManagedObjectModel& model = coordinator->managedObjectModel();

  std::int64_t index = importer.lineIndex();
  // Cleared first, so each early return below leaves the chain without a reader and thus ends it.
  importer.setNextReader(std::nullopt);
  const std::optional<std::string_view> current = index >= 0 ? importer.line(index) : std::nullopt;
  if (!current) return {};
  RuvTxtCells cells = importer.lineComponents() ? *importer.lineComponents() : splitRuvTxtCells(*current);
  // Only an empty cursor left by a reader has no cells; the root then stands on a later line.
  while (cells.empty())
    if (std::optional<std::string_view> later = importer.line(index + 1)) {
      cells = splitRuvTxtCells(*later);
      ++index;
    } else {
      break;
    }
  // Cells and index are stored together, so that the root's reader starts on the line its name was
  // found on.
  importer.setLineComponents(cells);
  importer.setLineIndex(index);
  if (cells.empty()) return {};

  const std::string_view name = cells[0];
  // An empty first cell is not looked up and is reported as an unknown entity. The errors from
  // here on name column 1, where the entity name stands.
  const EntityDescription* entity = name.empty() ? nullptr : model.entity(name);
  if (entity == nullptr)
    return unexpected(RuvTxtImporterError::readerError(ruvtxt::unknownEntityError(name), std::nullopt, 1));
  Expected<ManagedObject*> root = context->insertNewObjectForEntityForName(name);
  if (!root) return unexpected(RuvTxtImporterError::readerError(root.error(), std::nullopt, 1));
  const RuvTxtEntityReader* reader = RuvTxtReaderRegistry::of(context).reader(*entity);
  if (reader == nullptr) {
    // The read runs on the context's queue, so the refused object goes at once rather than later.
    mustSucceed(context->deleteObject(*root));  // a new object of this context: its deletion cannot fail
    return unexpected(RuvTxtImporterError::readerError(ruvtxt::notReadableEntityError(name), std::nullopt, 1));
  }
  // Set only once a reader is found, so a refused object, deleted above, is never offered as the
  // root.
  rootObject_ = *root;
  importer.setNextReader(RuvTxtObjectReader{*root, reader});
  return {};
}

// Finds the first match at or after startingAt, so a repeated header can be reached by starting
// behind the earlier one. In the header A, B, A, looking for A from 1 gives 2.
std::optional<std::size_t> RuvTxtImporter::indexOfHeaderComponent(std::string_view name,
                                                                  std::optional<std::size_t> startingAt) const {
  for (std::size_t index = startingAt.value_or(0); index < headerComponents_.size(); ++index)
    if (headerComponents_[index] == name) return index;
  return std::nullopt;
}

// A warning that was not counted gives zero, and asking does not add an entry for it.
std::size_t RuvTxtImporter::warningCount(RuvTxtReadWarning warning) const {
  auto found = warningCounts_.find(warning);
  return found != warningCounts_.end() ? found->second : 0;
}

}  // namespace tessivane
