// ChromatogramImportOperation - the spectra of a whole-run ruvXML file, parsed in byte ranges at once.
#include "exchange/ChromatogramImportOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/InstalledFunction.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FileDescriptor.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "exchange/SpectrumElementSpan.h"
#include "exchange/XMLImporterError.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

// main() scans the file once, in order, and cuts it into byte ranges that start and end at whole
// spectrum elements; then workers on the default queue import those ranges at once, each through
// an XMLImporter and a store context of its own. The ranges are taken out of file order, so the
// links between consecutive spectra can only be set afterwards, by one serial pass over the
// committed spectra. What the workers share is either filled in before they start and then left
// alone, or counted atomically. A range that fails adds its error and leaves the other ranges
// running.
constexpr std::string_view runImportRunEndTag = "</Chromatogram>";
constexpr std::string_view runImportDocumentEndTag = "</ruvXML>";

// Tests the remainder instead of adding divisor - 1 to the dividend, a sum that could overflow for
// a very large dividend. The divisor must not be 0.
std::uint64_t runImportDivideRoundingUp(std::uint64_t dividend, std::uint64_t divisor) {
  return dividend / divisor + (dividend % divisor != 0 ? 1 : 0);
}

// Never defined: the tag only makes the InstalledFunction type below distinct from other
// instantiations that hold the same value type.
struct DefaultSizesTag;
using InstalledDefaultSizes = InstalledFunction<DefaultSizesTag, ChromatogramImportOperation::Sizes>;

}  // namespace

// The constructor copies the installed sizes, so a call here reaches only operations made
// afterwards.
void ChromatogramImportOperation::setDefaultSizes(const ProcessServices& services, Sizes sizes) {
  InstalledDefaultSizes::install(services, sizes);
}

ChromatogramImportOperation::Sizes ChromatogramImportOperation::defaultSizes(const ProcessServices& services) {
  return InstalledDefaultSizes::of(services);
}

// The chromatogram must belong to a context and is used only during construction: later steps look
// the run up again by its ID in whichever context they work in. The context made here may be null,
// which main() reports as an error before anything dereferences it.
ChromatogramImportOperation::ChromatogramImportOperation(const ProcessServices& services, Chromatogram& chromatogram,
                                                         std::filesystem::path fileURL)
    : services_(services),
      chromatogramID_(chromatogram.objectID()),
      fileURL_(std::move(fileURL)),
      mainObjectContext_(newStoreOperationContext(*chromatogram.managedObjectContext())),
      progressManager_(makeProgressWindowManagerOnMainThread(services)),
      sizes_(defaultSizes(services)) {
  mustSucceed(fileWriters_.setMaxConcurrentOperationCount(concurrentFileWrites));  // a positive count is always taken
  rangeOperations_.setQueue(&services_.defaultQueue());
}

ChromatogramImportOperation::~ChromatogramImportOperation() = default;

std::uint64_t ChromatogramImportOperation::rangeWindowSize(std::uint64_t fileSize, std::int64_t threads,
                                                           WindowSizes sizes) {
  if (fileSize == 0) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(runImportDivideRoundingUp(fileSize, std::max<std::uint64_t>(sizes.lower, 1)),
                                                      static_cast<std::uint64_t>(std::max<std::int64_t>(threads, 1)));
  const std::uint64_t windowSize = runImportDivideRoundingUp(fileSize, count);
  return windowSize > sizes.upper ? runImportDivideRoundingUp(fileSize, 2 * count) : windowSize;
}

// With several threads a window is split further, so that a worker done early finds another range
// to take instead of idling while a slow one finishes. A single thread gains nothing from that and
// keeps the whole window.
std::uint64_t ChromatogramImportOperation::rangeSize(std::uint64_t fileSize, std::int64_t threads, WindowSizes sizes) {
  const std::uint64_t windowSize = rangeWindowSize(fileSize, threads, sizes);
  return threads > 1 ? runImportDivideRoundingUp(windowSize, rangesPerWindow) : windowSize;
}

// Spreads ranges that are taken one after the other across the file. For 10 ranges and 4 threads
// the stride is 3 and the order is 0, 3, 6, 9, 1, 4, 7, 2, 5, 8, so the first four workers begin
// far apart. Each index appears exactly once; a count of 0 gives an empty order.
std::vector<std::size_t> ChromatogramImportOperation::rangeOrder(std::size_t count, std::int64_t threads) {
  const std::size_t stride = std::max<std::size_t>(
      runImportDivideRoundingUp(count, static_cast<std::uint64_t>(std::max<std::int64_t>(threads, 1))), 1);
  std::vector<std::size_t> order;
  order.reserve(count);
  for (std::size_t offset = 0; offset < stride; ++offset)
    for (std::size_t index = offset; index < count; index += stride) order.push_back(index);
  return order;
}

// Returns ranges in file order that do not overlap, since each search starts again at the end of
// the element span found before. Whatever follows the last range holds no complete element the
// scan found; main() hands that tail to fileEndsBehind().
std::vector<ChromatogramImportOperation::ByteRange> ChromatogramImportOperation::spectrumRanges(const XMLImporter& scanner,
                                                                                               std::uint64_t fileSize,
                                                                                               std::uint64_t windowSize) {
  std::vector<ByteRange> ranges;
  // A window of 0 would never advance windowEnd, and the loop below would not end.
  if (windowSize == 0) return ranges;
  SpectrumElementSpan span(scanner, 0);
  for (std::uint64_t windowEnd = 0; windowEnd < fileSize;) {
    windowEnd = std::min(windowEnd + windowSize, fileSize);
    const std::optional<TagOffsets> found = span.within(windowEnd);
    // The span keeps its start while windowEnd grows, so an element longer than one window is
    // found whole once a later window reaches its end.
    if (!found) continue;  // no element ends in this window: the next one takes the span on
    ranges.push_back({found->begin, found->end});
    span.restartAt(found->end);
  }
  return ranges;
}

// Tells a complete file from one cut off in the middle. A start tag in the tail belongs to an
// element whose end the scan did not find; without one, the run's end tag must follow, and the
// document's end tag after that.
bool ChromatogramImportOperation::fileEndsBehind(const XMLImporter& scanner, std::uint64_t tailStart,
                                                 std::uint64_t fileSize) const {
  if (scanner.firstTagOffsets(XMLImporter::fragmentSpectrumStartTag, XMLImporter::spectrumStartTag, tailStart, fileSize))
    return false;
  const std::optional<TagOffsets> runEnd = scanner.firstTagOffsets(runImportRunEndTag, {}, tailStart, fileSize);
  return runEnd && scanner.firstTagOffsets(runImportDocumentEndTag, {}, runEnd->end, fileSize);
}

std::vector<ChromatogramImportOperation::ByteRange> ChromatogramImportOperation::ranges() const {
  std::lock_guard lock(rangesMutex_);
  return ranges_;
}

// Stops the workers as well as the operation: takeRanges tests isCancelled() before each range,
// while a range already running is stopped through its sub-operation.
void ChromatogramImportOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_.get(), rangeOperations_);
  Operation::cancel();
}

std::int64_t ChromatogramImportOperation::numberOfThreads() const {
  if (threads_) return std::max<std::int64_t>(*threads_, 1);
  return services_.threadCount();
}

Error ChromatogramImportOperation::importError(std::int64_t code, std::string message,
                                               const std::optional<Error>& reason) const {
  if (reason) return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

void ChromatogramImportOperation::main() {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(fileURL_, error);
  // A path that does not exist passes this check on purpose: file_size() below then fails and
  // yields the error for a file that cannot be opened, rather than the one for something that is
  // not a file.
  if (fileURL_.empty() || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) {
    addError(importError(notAFileErrorCode, "The structure to be imported is not a file.", std::nullopt));
    return;
  }
  const std::uintmax_t size = std::filesystem::file_size(fileURL_, error);
  if (error) {
    addError(importError(fileNotOpenedErrorCode, "The file to be imported can not be opened.",
                         Error::io(fmt::format("\"{}\": {}", fileURL_.string(), error.message()))));
    return;
  }
  // The handler holds the operation weakly. The operation owns the progress manager, so a strong
  // pointer here would form a cycle that keeps both alive.
  progressManager_->setCancellationHandler([operation = weak_from_this()] {
    if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
  });
  progressManager_->setMessageText(fmt::format("Importing chromatogram from file \"{}\"", fileURL_.stem().string()));
  progressManager_->setInfoText("");
  // During the import the bar's full length is the file's size in bytes; chainSpectra() later sets
  // it to a number of spectra.
  progressManager_->setMaximumIndicatorValue(static_cast<double>(size));
  progressManager_->showWindow();

  // Opened only to learn whether reading is permitted, which neither status() nor file_size()
  // shows; the temporary descriptor closes again at the end of the condition. O_NONBLOCK keeps
  // open() from waiting should the path lead to a FIFO.
  if (!FileDescriptor(::open(fileURL_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)).isOpen()) {
    addError(importError(fileNotOpenedErrorCode, "The file to be imported can not be opened.",
                         Error::io(fmt::format("\"{}\" cannot be opened", fileURL_.string()))));
    progressManager_->closeWindow();
    return;
  }
  if (mainObjectContext_ == nullptr) {
    addError(importError(fileNotOpenedErrorCode, "The store could not be saved.",
                         Error::unsupported("The chromatogram's context reaches no store")));
    progressManager_->closeWindow();
    return;
  }
  XMLImporter scanner(fileURL_, *mainObjectContext_);
  scanner.setSpectrumRangeSizes(sizes_.ranges);
  std::vector<ByteRange> found = spectrumRanges(scanner, size, rangeSize(size, numberOfThreads(), sizes_.windows));
  // An incomplete file is reported but not refused: the complete elements found in it are still
  // imported. With no ranges at all the whole file counts as the tail.
  if (!fileEndsBehind(scanner, found.empty() ? 0 : found.back().upper, size))
    addError(importError(fileNotReadCompletelyErrorCode, "The file could not be read completely.",
                         Error::invalidArgument(fmt::format("\"{}\" ends before its last spectrum element or its "
                                                            "chromatogram element", fileURL_.string()))));
  {
    // The lock covers only the copy that ranges() hands out. The workers read the local vector,
    // which no longer changes.
    std::lock_guard lock(rangesMutex_);
    ranges_ = found;
  }
  // Has to precede the workers, which read the folder and its names without a lock.
  findAcquiredFolder();
  // As many workers on the default queue as threads, each taking the next range of rangeOrder()
  // until none is left: the ranges (up to four times as many as the threads) never run more at once.
  const std::vector<std::size_t> order = rangeOrder(found.size(), numberOfThreads());
  // The atomic increment gives each position in the order to one worker only. The counter and the
  // vectors are locals captured by reference, so main() must not leave this scope before the
  // workers have ended.
  std::atomic<std::size_t> nextRange{0};
  const auto takeRanges = [this, &found, &order, &nextRange] {
    for (std::size_t index = nextRange++; index < order.size() && !isCancelled(); index = nextRange++)
      importRange(found[order[index]]);
  };
  const std::size_t workers = std::min<std::size_t>(found.size(), static_cast<std::size_t>(numberOfThreads()));
  std::vector<std::shared_ptr<Operation>> started;
  for (std::size_t worker = 0; worker < workers; ++worker) {
    auto operation = std::make_shared<BlockOperation>(takeRanges);
    // If a worker cannot be added, those already started still take the remaining ranges, because
    // no range is bound to a particular worker.
    if (Expected<void> added = rangeOperations_.add(operation); !added) {
      addError(importError(parsingErrorCode, "An error occurred while parsing the xml file.", added.error()));
      break;
    }
    started.push_back(std::move(operation));
  }
  ignoreResult(rangeOperations_.waitFor(started), "no deadline: every range ends after its current window");
  // Runs after a cancelled or partly failed import too, so the spectra that did reach the store
  // are linked among themselves.
  chainImportedSpectra();
  progressManager_->closeWindow();
}

// Finds where the run's acquired spectrum files belong. Without a library, a stored run, a
// relative folder path or a resolvable location, acquiredFolder_ stays unset and importRange()
// works without a file batch.
void ChromatogramImportOperation::findAcquiredFolder() {
  ManagedObjectContext& context = *mainObjectContext_;
  DataLibrary* library = services_.dataLibrary();
  if (library == nullptr) return;
  mustSucceed(context.performAndWait([&] {
    Expected<ManagedObject*> found = context.existingObjectWithID(chromatogramID_);
    auto* run = found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
    if (run == nullptr || run->dataFolderRelativePath().value_or(std::string()).empty()) return;
    Expected<std::string> relative = library->relativePathForSpectrumFolderOfChromatogram(*run, true);
    Expected<std::filesystem::path> absolute = relative ? library->URLForRelativePath(*relative) : unexpected(relative.error());
    if (!absolute) return;
    acquiredFolder_ = AcquiredFolder{*relative, *absolute};
    // One set of names for all ranges, handed to each range's file batch.
    acquiredNames_ = std::make_shared<AcquiredSpectrumFileBatch::Names>(*absolute);
  }));  // a private context's block always runs
}

// Runs on several threads at once. The context, importer and file batch belong to this call alone,
// while the names, the progress manager and the fileWriters_ queue are shared; one writer queue
// keeps the limit on concurrent file writes across all ranges together instead of per range.
void ChromatogramImportOperation::importRange(ByteRange range) {
  // Straight on the store, as the mzML import's slices: each window's spectra are committed and
  // leave memory, and no save waits on another range's.
  std::unique_ptr<ManagedObjectContext> rangeContext = newStoreOperationContext(*mainObjectContext_);
  XMLImporter importer(fileURL_, *rangeContext);
  std::optional<AcquiredSpectrumFileBatch> files;
  if (acquiredFolder_) {
    files.emplace(acquiredFolder_->relative, acquiredFolder_->absolute, acquiredNames_, &fileWriters_);
    importer.setAcquiredSpectrumFiles(&*files);
  }
  importer.setProgressManager(progressManager_.get());
  importer.setSpectrumRangeSizes(sizes_.ranges);
  if (Expected<void> imported = importer.importSpectrumRange(range.lower, range.upper, chromatogramID_, *this); !imported)
    addRangeError(imported.error());
}

// Turns an importer error into one of this operation's codes, passing on the underlying cause as
// the reason. Each case returns, so the general parsing error at the end is reached only by a
// value that no case names, and it carries the whole error.
void ChromatogramImportOperation::addRangeError(const Error& error) {
  const Error* cause = xmlImporterErrorCause(error);
  const std::optional<Error> reason = cause != nullptr ? std::optional<Error>(*cause) : std::nullopt;
  switch (xmlImporterErrorCase(error).value_or(XMLImporterError{})) {
    case XMLImporterError::parserError:
      if (reason) addError(importError(fileNotReadCompletelyErrorCode, "The file could not be read completely.", reason));
      else addError(importError(fileNotReadCompletelyErrorCode, "An xml parsing error occurred. The file could not be read completely.", std::nullopt));
      return;
    case XMLImporterError::xmlFileNotReadable:
      addError(importError(importFileNotOpenedErrorCode, "The import file could not be opened.", reason));
      return;
    case XMLImporterError::chromatogramNotFound:
      addError(importError(chromatogramNotFoundErrorCode, "The appropriate chromatogram could not be found in the store.", reason));
      return;
    case XMLImporterError::managedObjectContextCannotSave:
      // Shares its code with a file that cannot be opened, as the missing context in main() does;
      // only the message tells them apart.
      addError(importError(fileNotOpenedErrorCode, "The store could not be saved.", reason));
      return;
  }
  addError(importError(parsingErrorCode, "An error occurred while parsing the xml file.", error));
}

void ChromatogramImportOperation::countImportedSpectrum() {
  // The incremented value is kept rather than read again: of the threads counting at once, just
  // one receives a given multiple of infoTextInterval, so each multiple is reported once. The
  // other kind's count is merely its value at that moment.
  const std::int64_t spectra = ++numberOfImportedSpectra_;
  if (spectra % infoTextInterval == 0) reportImported(spectra, numberOfImportedFragmentSpectra_.load());
}

void ChromatogramImportOperation::countImportedFragmentSpectrum() {
  const std::int64_t fragmentSpectra = ++numberOfImportedFragmentSpectra_;
  if (fragmentSpectra % infoTextInterval == 0) reportImported(numberOfImportedSpectra_.load(), fragmentSpectra);
}

// "300 spectra imported", "200 fragment spectra imported", "300 spectra and 200 fragment spectra imported".
void ChromatogramImportOperation::reportImported(std::int64_t spectra, std::int64_t fragmentSpectra) {
  std::string text;
  if (fragmentSpectra < 1) text = fmt::format("{} spectra imported", spectra);
  else if (spectra < 1) text = fmt::format("{} fragment spectra imported", fragmentSpectra);
  else text = fmt::format("{} spectra and {} fragment spectra imported", spectra, fragmentSpectra);
  progressManager_->setInfoText(std::move(text));
}

// Links each spectrum to the one before it by startX2, whatever order the ranges were committed
// in. Spectra starting at 1.0, 2.0 and 3.0 get the former spectra none, 1.0 and 2.0. Must run on
// the queue of the run's context, and leaves saving to the caller; progress may be null. A fetch
// that fails counts as no spectra.
void ChromatogramImportOperation::chainSpectra(Chromatogram& run, std::string_view entity, std::string_view key,
                                               ProgressManager* progress) {
  // Without subentities, so that a fetch of one kind of spectrum does not draw objects of a
  // derived kind into its chain.
  FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
  request.predicate = Predicate::keyPath(std::string(key), PredicateOperator::equalTo, &run);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
  // Loads the values with the fetch; otherwise touching each spectrum in the loop could cost a
  // store read of its own.
  request.returnsObjectsAsFaults = false;
  const ObjectList spectra = run.managedObjectContext()->executeFetchRequest(request).value_or(ObjectList{});
  if (progress != nullptr) progress->setMaximumIndicatorValue(static_cast<double>(spectra.size()));
  Spectrum* former = nullptr;
  std::int64_t linked = 0;
  for (ManagedObject* object : spectra) {
    auto* spectrum = dynamic_cast<Spectrum*>(object);
    if (spectrum == nullptr) continue;
    // The first spectrum is given null, which also clears a link it may have had from before.
    spectrum->setFormerSpectrum(former);
    former = spectrum;
    // The bar moves in whole steps only, so a last remainder below chainingStep is not shown.
    if (++linked % chainingStep == 0 && progress != nullptr) progress->incrementProgressbarBy(static_cast<double>(chainingStep));
  }
}

// Works in the operation's own context, which sees the spectra only because the ranges have
// committed them to the store. If the run is no longer there, nothing is linked, but the save
// still takes place.
void ChromatogramImportOperation::chainImportedSpectra() {
  ManagedObjectContext& context = *mainObjectContext_;
  Expected<void> saved;
  Expected<void> ran = context.performAndWait([&] {
    Expected<ManagedObject*> found = context.existingObjectWithID(chromatogramID_);
    if (auto* run = found ? dynamic_cast<Chromatogram*>(*found) : nullptr) {
      auto chain = [&](std::string_view message, std::string_view entity, std::string_view key) {
        progressManager_->setMessageText(std::string(message));
        progressManager_->setInfoText("");
        progressManager_->setIndicatorValue(0);
        chainSpectra(*run, entity, key, progressManager_.get());
      };
      chain("Serializing spectra", Spectrum::entityName, "chromatogramNative");
      // Fragment spectra form a chain of their own, found through a different relationship, and
      // only for runs marked as fragmented in parallel; for other runs they stay unlinked.
      if (run->parallelFragmentation().value_or(false))
        chain("Serialising fragment spectra", FragmentSpectrum::entityName, "precursorChromatogram");
    }
    saved = context.save();
    // Must follow the save, since a reset discards whatever is unsaved. If the save failed, the
    // links are dropped here and the error is reported below.
    context.reset();  // the run's spectra leave memory with the links committed
  });
  // If the block never ran, saved still holds its initial success, so the failure to run has to
  // replace it.
  if (!ran) saved = unexpected(ran.error());
  if (!saved) addError(importError(notAFileErrorCode, "Error while importing a chromatogram.", saved.error()));
}

}  // namespace tessivane
