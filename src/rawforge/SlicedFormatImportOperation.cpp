// SlicedFormatImportOperation - imports one file of an XML format as one chromatogram, in slices.
#include "rawforge/SlicedFormatImportOperation.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "foundations/ImportMark.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/MappedFile.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/WorkCancellation.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/AsciiSearch.h"
#include "platform/xml/XMLEncodings.h"
#include "platform/xml/XMLDocumentEnd.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/ContextQueueWork.h"
#include "rawforge/ImportSpectrumModel.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"
#include "rawforge/SpectrumWindowImporter.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/runs/ChromatogramDataFolderRemoval.h"

namespace tessivane {
namespace {

using SlicedProgress = ProgressDictionary;
// The writes of data files that run at a time.
constexpr int slicedDataFileWriters = 8;
// The pieces a window is read and parsed in: those the XML parser takes at a time.
constexpr std::size_t windowPieceBytes = std::size_t{1} << 20;
// How far into a file its root element is looked for, as the analysis of its type does.
constexpr std::uint64_t rootSearchBytes = 1'000'000;

// The bytes that can follow an element's name in a start tag: XML's blanks, the tag's end, or the
// slash of an empty element.
bool isXMLNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/';
}

}  // namespace

// The contexts of one import: the operation context, a private child of the import's service
// context.
class SlicedFormatImportOperation::Contexts {
public:
  // A save of main hands its changes to service, and a second save of service carries them on,
  // which is why callers save the two in that order. The service context is only referenced and
  // must outlive this object.
  explicit Contexts(ManagedObjectContext& service)
      : service(service), main(ManagedObjectContext::ConcurrencyType::privateQueue) {
    main.setParentContext(&service);
    main.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  }
  ManagedObjectContext& service;
  ManagedObjectContext main;
};

// One byte slice of the file and what its worker has done.
struct SlicedFormatImportOperation::Slice {
  // The slice covers the bytes from location up to, but not including, end. It owns the windows
  // that open in that range, so its last window may be read past end, to where the next slice's
  // first one opens.
  std::uint64_t location = 0;
  std::uint64_t end = 0;
  std::int32_t threadNumber = 0;
  std::optional<ManagedObjectID> chromatogramID;
  // The file offset where the last window read stopped. The next window starts from here, less the
  // format's back step, and after the last one endTimeStep() looks here for the following
  // spectrum's time.
  std::uint64_t nextPosition = 0;
  // An ID and not a pointer, because the context may be reset after each window and the object
  // would not survive that.
  std::optional<ManagedObjectID> lastSpectrumID;
  // Made by the worker in spectrumImport(), and used only through its own queue.
  std::unique_ptr<ManagedObjectContext> context;
  // Each slice has its own batch, while the writes of all slices share the one output queue and
  // its limit of eight.
  std::unique_ptr<DataFileBatch> dataFiles;
};

SlicedFormatImportOperation::SlicedFormatImportOperation(Format format) : format_(std::move(format)) {}

// Defined here, where Contexts is a complete type, as the unique_ptr that holds it needs for its
// deletion.
SlicedFormatImportOperation::~SlicedFormatImportOperation() = default;

// Gives one slice for each started share of leastSliceBytes, but at least one and at most one per
// thread. With 10 bytes and shares of 4 this is (10 + 3) / 4 = 3 slices; with two threads it is 2,
// and an empty file still gets 1.
std::int64_t SlicedFormatImportOperation::numberOfSlices(std::uint64_t fileBytes, std::int64_t threads,
                                                         std::uint64_t leastSliceBytes) {
  // std::clamp below needs its upper bound to be no less than its lower one, so threads has to be
  // at least 1 first.
  threads = std::max<std::int64_t>(threads, 1);
  // Zero means that the format sets no least size; it also must not reach the division.
  if (leastSliceBytes == 0) return threads;
  const std::uint64_t shares = (fileBytes + leastSliceBytes - 1) / leastSliceBytes;
  // Capped before the cast, since a larger unsigned value would turn negative and be clamped to a
  // single slice.
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min<std::uint64_t>(shares, INT64_MAX)), 1, threads);
}

void SlicedFormatImportOperation::send(Value::Dictionary values) {
  // Without an import manager the progress is dropped and the import goes on.
  if (importManager() != nullptr) importManager()->updateProgressManager(std::move(values));
}

void SlicedFormatImportOperation::addImportError(Error error) { addError(std::move(error)); }

Error SlicedFormatImportOperation::formatError(std::int64_t code, std::string_view message) const {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::string(message));
}

Error SlicedFormatImportOperation::formatError(const Error& underlying, std::int64_t code, std::string_view message) const {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(rawforgeErrorDomain), code, std::string(message));
}

// Checks the file first, then marks the run, models the axes and imports the slices. The returns
// before the mark is placed need no clean-up, since nothing has been stored yet; from the creation
// of the contexts on, each way of giving up goes through abort().
void SlicedFormatImportOperation::main() {
  if (isCancelled()) return;
  Expected<MappedFile> mapped = MappedFile::open(fileURL());
  if (!mapped) {
    // Not a regular file, or one that cannot be read: said, never passed over in silence.
    addImportError(RawforgeErrors::error(mapped.error(), RawforgeErrors::fileNotImported));
    return;
  }
  // Kept in a member for the whole import, because the string views used in sampling and in the
  // windows point into this mapping.
  file_ = std::make_unique<MappedFile>(std::move(*mapped));
  // The encoding is declared at the head of an XML document. The parsers here are fed extracts
  // from the middle of the file, which lack that declaration, so it is found once and passed to
  // each of them.
  documentEncoding_ = XMLEncodings::encodingForExtracts(file_->bytes(0, std::min<std::uint64_t>(file_->size(), 300)));
  services_ = ProcessServices::of(serviceContext());
  if (!services_ || services_->dataLibrary() == nullptr) {
    addImportError(RawforgeErrors::error(RawforgeErrors::noStore));
    return;
  }
  if (std::optional<Error> refusal = refusalOfFile()) {
    addImportError(RawforgeErrors::error(*refusal, RawforgeErrors::fileNotImported));
    return;
  }
  // A file cut short holds whole spectra up to the cut and would import as a shorter run. The
  // format's root may close a file that opens with another, as its indexed wrapper may.
  const std::string indexedRoot = fmt::format("indexed{}", format_.rootElement);
  if (Expected<void> whole = XMLDocumentEnd::checkFile(fileURL(), {format_.rootElement, indexedRoot}); !whole) {
    addImportError(RawforgeErrors::error(whole.error(), RawforgeErrors::fileNotImported));
    return;
  }
  if (!markRunAsImporting()) return;
  contexts_ = std::make_unique<Contexts>(*serviceContext());
  outputOperationQueue_ = std::make_unique<OperationQueue>();
  mustSucceed(outputOperationQueue_->setMaxConcurrentOperationCount(slicedDataFileWriters));

  // A step that fails without having cancelled the operation gets the general message here, in
  // addition to any more exact error it has added. The cancel then leads to abort() just below.
  if (!modelXAxisFromLocation() && !isCancelled()) {
    addImportError(formatError(massValuesNotAnalyzedCode, format_.messages.notAnalyzed));
    cancel();
  }
  if (isCancelled()) return abort();
  // The failures inside that cancel the operation have already given their reason, so no second
  // message is added for them. A false without a cancel means either a file without data points or
  // a completion that failed.
  if (!importChromatogramFromLocation() && !isCancelled()) {
    // A file without a spectrum to store is refused, and the other files of the import go on.
    if (holdsNoSpectrum_) {
      addImportError(RawforgeErrors::error(noSpectrumReason(), RawforgeErrors::fileNotImported));
      return abort();
    }
    addImportError(formatError(runNotImportedCode, format_.messages.notImported));
    cancel();
  }
  if (isCancelled()) return abort();
  // The run is complete, and its idTag says so: the mark stays until the application has
  // announced the run, so that a reply lost on the way neither drops nor doubles it.
  importMark_->release();
  // From here on the run is kept. These errors tell the user what the stored run lacks, and
  // neither cancels nor undoes anything.
  if (std::optional<Error> leftOut = spectraLeftOutReason())
    addImportError(RawforgeErrors::error(*leftOut, RawforgeErrors::spectraLeftOut));
  if (spectraOfUnknownTime_ > 0)
    addImportError(RawforgeErrors::error(
        Error::malformedInput(fmt::format("{}: the retention times of {} spectra are unknown (-1 s in the file); they "
                                          "are stored at time 0",
                                          fileURL().string(), spectraOfUnknownTime_.load())),
        RawforgeErrors::timesUnknown));
}

// A file of another kind than its type of data says, or of a version the readers do not read.
std::optional<Error> SlicedFormatImportOperation::refusalOfFile() const {
  // Only the head is searched, so a file of the wrong kind is refused without reading through all
  // of it. An indexed wrapper does not match: "<indexedmzML" does not contain "<mzML", and the
  // search goes on to the root nested in it.
  const std::string_view head = file_->bytes(0, std::min<std::uint64_t>(file_->size(), rootSearchBytes));
  const std::string rootTag = fmt::format("<{}", format_.rootElement);
  std::size_t root = head.find(rootTag);
  // "<mzML" also begins "<mzMLx": the tag's name ends at a blank or the tag's end.
  while (root != std::string_view::npos && root + rootTag.size() < head.size() &&
         !isXMLNameEnd(head[root + rootTag.size()]))
    root = head.find(rootTag, root + 1);
  if (root == std::string_view::npos)
    return Error::malformedInput(
        fmt::format("{}: the file is not an {} file: it has no {}> element in its first {} bytes", fileURL().string(),
                    format_.rootElement, rootTag, rootSearchBytes));
  // The tag is passed on without its closing bracket. When the head ends before the tag does, what
  // there is of it is passed.
  const std::size_t tagEnd = head.find('>', root);
  return refusalOfRootTag(head.substr(root, tagEnd == std::string_view::npos ? head.size() - root : tagEnd - root));
}

// Picks the most telling reason first: spectra left out for their level, then spectra without
// points, then a file of chromatograms only. It is asked for once all slices have ended, when the
// counters no longer change.
Error SlicedFormatImportOperation::noSpectrumReason() const {
  const std::string file = fileURL().string();
  const std::int64_t leftOut = spectraAboveLevelTwo_ + spectraWithoutLevel_;
  // The text is dereferenced unchecked: a sum above zero means that at least one of the two
  // counters is above zero, and then spectraLeftOutText() returns a value.
  if (leftOut > 0)
    return Error::malformedInput(fmt::format("{}: none of its spectra can be stored: {}", file, *spectraLeftOutText()));
  if (spectraWithoutPoints_ > 0)
    return Error::malformedInput(fmt::format("{}: none of its spectra holds a data point ({} spectra without data)",
                                             file, spectraWithoutPoints_.load()));
  if (!format_.chromatogramStart.empty() &&
      findIgnoringAsciiCase(file_->bytes(0, file_->size()), format_.chromatogramStart) != std::string_view::npos)
    return Error::malformedInput(fmt::format("{}: the file holds chromatograms only, no spectrum", file));
  return Error::malformedInput(fmt::format("{}: the file holds no spectrum with data", file));
}

// Joins one part for each kind of spectrum left out, and returns nothing when none was. It serves
// both the refusal of a file and the note on a run that was stored.
std::optional<std::string> SlicedFormatImportOperation::spectraLeftOutText() const {
  std::vector<std::string> parts;
  if (spectraAboveLevelTwo_ > 0)
    parts.push_back(fmt::format("{} spectra of MS level 3 or more were left out (MS1 and MS2 spectra are imported)",
                                spectraAboveLevelTwo_.load()));
  if (spectraWithoutLevel_ > 0)
    parts.push_back(fmt::format("{} spectra without an MS level of 1 or 2 were left out", spectraWithoutLevel_.load()));
  if (parts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(parts, "; "));
}

std::optional<Error> SlicedFormatImportOperation::spectraLeftOutReason() const {
  std::optional<std::string> text = spectraLeftOutText();
  if (!text) return std::nullopt;
  return Error::malformedInput(fmt::format("{}: {}", fileURL().string(), *text));
}

// The run's folder carries the mark of its import: an import that ends without completing (killed,
// crashed) leaves a run that is removed as soon as the importer is seen gone, never one that passes
// for whole.
bool SlicedFormatImportOperation::markRunAsImporting() {
  // A folder that cannot be resolved and a mark that cannot be placed end the same way: the error
  // is reported and the import stops before a row exists that no mark would vouch for.
  Expected<std::filesystem::path> folder =
      services_->dataLibrary()->URLForRelativePath(relativeDataFolderPath());
  Expected<ImportMark> mark = folder ? ImportMark::place(ImportMark::inFolder(*folder)) : unexpected(folder.error());
  if (!mark) {
    addImportError(RawforgeErrors::error(mark.error(), RawforgeErrors::fileNotImported));
    return false;
  }
  importMark_ = std::move(*mark);
  return true;
}

// ---- the m/z axis models

bool SlicedFormatImportOperation::modelXAxisFromLocation() {
  send({{std::string(SlicedProgress::message), "Analyzing Data"},
        {std::string(SlicedProgress::info), "Reading in mass spectra"},
        {std::string(SlicedProgress::maximumIndicatorValue), -1}});
  SamplingResult samples = sampleSpectra();
  // An error added during sampling, such as malformed XML, ends the analysis here even though
  // samples may have been returned.
  if (isCancelled() || !errors().empty()) return false;
  samplesTaken(samples);
  // A model that is already set is the one determined further; a new one is made only when there
  // is none.
  std::shared_ptr<SpectrumModel> spectrumModel =
      this->spectrumModel() ? this->spectrumModel() : std::make_shared<SpectrumModel>();
  if (!determineModel(spectrumModel, samples.spectra, isMSCentroided())) return false;
  setSpectrumModel(spectrumModel);
  std::shared_ptr<SpectrumModel> fragmentModel =
      fragmentSpectrumModel() ? fragmentSpectrumModel() : std::make_shared<SpectrumModel>();
  if (!determineModel(fragmentModel, samples.fragmentSpectra, isMSMSCentroided())) return false;
  setFragmentSpectrumModel(fragmentModel);
  return true;
}

// The sampling runs as a sub-operation; a wait bounded in time cancels a late one, whose samples
// are not used.
SlicedFormatImportOperation::SamplingResult SlicedFormatImportOperation::sampleSpectra() {
  // Shared with the block that fills it. This thread reads it only after the wait has shown that
  // the block has ended, so it needs no lock.
  auto samples = std::make_shared<SamplingResult>();
  // The block needs its own operation to look at its cancellation; it is given once made.
  auto self = std::make_shared<std::weak_ptr<BlockOperation>>();
  // The operation owns this block, so a strong pointer back to the operation would keep both alive
  // for good. The weak one is locked only while the block runs.
  auto sampling = std::make_shared<BlockOperation>([this, samples, self] {
    std::shared_ptr<BlockOperation> own = self->lock();
    if (!own) return;
    *samples = spectrumExtractionForXAxisModelling(0, file_->size(), sizes_.numberOfSpectraToRead, *own);
  });
  *self = sampling;
  addSubOperation(sampling);
  if (Expected<void> added = services_->defaultQueue().addOperation(sampling); !added) {
    addImportError(added.error());
    return {};
  }
  // A limit in sizes_ takes precedence over the format's own; when neither is set, the wait is
  // given no limit.
  const std::optional<std::chrono::milliseconds> limit =
      sizes_.samplingTimeLimit ? sizes_.samplingTimeLimit : format_.samplingTimeLimit;
  Expected<void> waited = sampling->waitUntilFinished(limit);
  const bool late = !waited && waited.error().is(Error::Code::timedOut);
  if (late) {
    logInfo(rawforgeLogCategory,
            fmt::format("{}: the sampling of spectra took too long; the mass values are analyzed without samples",
                        fileURL().string()));
    // The block uses this object and the mapped file, so it must have ended before the import
    // moves on; hence the second wait, which has no limit.
    sampling->cancel();
    mustSucceed(sampling->waitUntilFinished());
  }
  removeFinishedSubOperations();
  // An empty result is no error: determineModel() then works with no samples at all.
  if (late || sampling->isCancelled()) return {};
  return std::move(*samples);
}

bool SlicedFormatImportOperation::determineModel(std::shared_ptr<SpectrumModel>& model,
                                                 std::vector<SpectrumSample>& samples, bool centroided) {
  // The samples with the largest sums of intensity come first, and those with equal sums keep the
  // order in which they were read.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const SpectrumSample& a, const SpectrumSample& b) { return a.ySum > b.ySum; });
  std::vector<std::vector<double>> xData;
  std::vector<std::vector<double>> yData;
  // Samples without x values are passed over in both lists, so that xData and yData stay paired by
  // index. The values are moved out, which leaves the caller's samples spent.
  for (SpectrumSample& sample : samples) {
    if (!sample.xValues) continue;
    xData.push_back(std::move(*sample.xValues));
    yData.push_back(std::move(sample.yValues));
  }
  Expected<void> determined = ImportSpectrumModel::determineAxis(*model, xData, yData, centroided);
  if (determined) return true;
  addImportError(formatError(determined.error(), massModelNotDeterminedCode, format_.messages.modelNotDetermined));
  return false;
}

// Reads the range chunk by chunk until both kinds of spectra have reached numberOfSpectraToRead,
// the range ends, or either this import or the sampling operation is cancelled. Each chunk is
// parsed as a small document of its own, so sampling can stop long before the end of a large file.
SlicedFormatImportOperation::SamplingResult SlicedFormatImportOperation::spectrumExtractionForXAxisModelling(
    std::uint64_t location, std::uint64_t length, std::int64_t numberOfSpectraToRead, const Operation& sampling) {
  SamplingResult result;
  bool spectraComplete = false;
  bool fragmentSpectraComplete = false;
  const std::uint64_t rangeEnd = std::min(file_->size(), location + length);
  // At least one byte, or the loop would never move on.
  const std::uint64_t chunkBytes = std::max<std::uint64_t>(sizes_.chunkBytes, 1);
  for (std::uint64_t p = location; p < rangeEnd && !isCancelled() && !sampling.isCancelled(); p += chunkBytes) {
    const std::string_view chunk = file_->bytes(p, std::min(chunkBytes, rangeEnd - p));
    if (chunk.empty()) break;
    const bool lastChunk = p + chunkBytes >= rangeEnd;
    const std::optional<std::size_t> start = samplingPieceStart(chunk, spectraComplete, fragmentSpectraComplete);
    if (start) {
      // The last spectrum of the chunk may be cut, and is left out; at the end of the range the
      // chunk ends with whole spectra.
      std::size_t end = findLastIgnoringAsciiCase(chunk, format_.spectrumStart);
      if (lastChunk) {
        const std::size_t lastEnd = findLastIgnoringAsciiCase(chunk, format_.spectrumEnd);
        if (lastEnd != std::string_view::npos && lastEnd > *start) end = lastEnd + format_.spectrumEnd.size();
      }
      // In a chunk whose spectra start at 40, 400 and 900, the piece runs from 40 to 900 and the
      // spectrum at 900 is not carried over to the next chunk. With a single start tag before the
      // range's last chunk, end equals start and nothing is parsed.
      if (end != std::string_view::npos && end > *start) {
        std::unique_ptr<SpectrumSampleExtractor> extractor = makeSampleExtractor();
        extractor->readSpectra = !spectraComplete;
        extractor->readFragmentSpectra = !fragmentSpectraComplete;
        // The quota normally counts what earlier chunks gave: with 20 wanted and 12 taken, the
        // next chunk is asked for 8. With fullQuotaPerChunk each chunk is asked for all 20, and
        // the total may exceed the number wanted.
        const auto taken = [&](const std::vector<SpectrumSample>& samples) {
          return format_.fullQuotaPerChunk ? 0 : static_cast<std::int64_t>(samples.size());
        };
        extractor->numberOfSpectraToExtract = std::max<std::int64_t>(numberOfSpectraToRead - taken(result.spectra), 0);
        extractor->numberOfFragmentSpectraToExtract =
            std::max<std::int64_t>(numberOfSpectraToRead - taken(result.fragmentSpectra), 0);
        // The piece holds spectra without a common parent, which is not a well-formed document. It
        // is therefore parsed between an opening and a closing root tag supplied here.
        XMLParser parser(*extractor, {.encoding = documentEncoding_});
        const std::string open = fmt::format("<{}>\n", format_.rootElement);
        Expected<void> parsed = parser.parseChunk(open);
        if (parsed) parsed = parser.parseChunk(chunk.substr(*start, end - *start));
        if (parsed) parsed = parser.parseChunk(fmt::format("\n</{}>", format_.rootElement));
        if (parsed) parsed = parser.finish();
        // The extractor stops the parse itself once it has its samples.
        if (!parsed && !parsed.error().is(Error::Code::cancelled) && format_.samplingReportsMalformedXML) {
          // The parser also counts the bytes of the supplied root tag, so these are taken off.
          // With the 7 bytes of "<mzML>" and its line break, parser offset 107 is byte 100 of the
          // piece. The lower bound of 0 covers an error reported inside the supplied tag.
          const std::uint64_t offset =
              p + *start + static_cast<std::uint64_t>(std::max<std::int64_t>(parser.byteOffset() - static_cast<std::int64_t>(open.size()), 0));
          addImportError(RawforgeErrors::error(
              parsed.error().withContext(fmt::format("{}: could not be read at line {}", fileURL().string(),
                                                     fileLineAt(offset))),
              RawforgeErrors::fileNotImported));
          return result;
        }
        // When the format does not report malformed XML at this stage, the samples read before the
        // malformed place still count.
        for (SpectrumSample& sample : extractor->extractedSpectra()) result.spectra.push_back(std::move(sample));
        for (SpectrumSample& sample : extractor->extractedFragmentSpectra())
          result.fragmentSpectra.push_back(std::move(sample));
      }
    }
    // The two kinds fill up independently; a kind that is complete is no longer extracted while
    // the search for the other goes on.
    spectraComplete = static_cast<std::int64_t>(result.spectra.size()) >= numberOfSpectraToRead;
    fragmentSpectraComplete = static_cast<std::int64_t>(result.fragmentSpectra.size()) >= numberOfSpectraToRead;
    if (spectraComplete && fragmentSpectraComplete) break;
  }
  return result;
}

std::uint64_t SlicedFormatImportOperation::fileLineAt(std::uint64_t offset) const {
  const std::string_view before = file_->bytes(0, offset);
  return 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

// ---- the chromatogram in slices

bool SlicedFormatImportOperation::prepareChromatogram() {
  const std::string baseName = fileURL().stem().string();
  // The maximum is the file's size in bytes, because each window later reports its progress as the
  // number of bytes it covered.
  send({{std::string(SlicedProgress::message), fmt::format("Importing \"{}\"", baseName)},
        {std::string(SlicedProgress::info), ""},
        {std::string(SlicedProgress::maximumIndicatorValue), static_cast<double>(file_->size())}});
  mustSucceed(contexts_->main.performAndWait([&] { setIsImporting(contexts_->main, true); }));
  mustSucceed(contexts_->service.performAndWait([&] { setIsImporting(contexts_->service, true); }));

  std::optional<Error> failure;
  mustSucceed(contexts_->main.performAndWait([&] {
    Expected<Chromatogram*> inserted = contexts_->main.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!inserted) {
      failure = inserted.error();
      return;
    }
    Chromatogram& chromatogram = **inserted;
    chromatogram.setChromatogramName(baseName);
    chromatogram.setRawFileName(baseName);
    chromatogram.setSpectrumModel(spectrumModel());
    chromatogram.setFragmentSpectrumModel(fragmentSpectrumModel());
    chromatogram.setDataFolderRelativePath(relativeDataFolderPath());
    if (Expected<void> saved = contexts_->main.save(); !saved) failure = saved.error();
    // Set after the save, and also when the save failed, so that abort() knows which object to
    // look for.
    setImportedChroID(chromatogram.objectID());
  }));
  if (!failure) {
    // The slices' contexts are attached to the store's coordinator and not to these two, so the
    // chromatogram has to be saved beyond main before any slice starts.
    if (Expected<void> saved = saveOnContextQueue(contexts_->service); !saved) failure = saved.error();
  }
  if (failure) {
    addImportError(formatError(*failure, notSavedWhilePreparingCode, format_.messages.notPrepared));
    cancel();
    return false;
  }
  return true;
}

// Prepares the chromatogram and its spectrum folder, splits the file among workers on the default
// queue, waits for all of them and then completes the run. The slices are cut by bytes alone;
// spectrumImport() moves each border to a place where a window opens.
bool SlicedFormatImportOperation::importChromatogramFromLocation() {
  if (!prepareChromatogram() || isCancelled()) return false;

  DataLibrary& library = *services_->dataLibrary();
  Expected<std::string> folder =
      library.relativePathForSpectrumFolderOfChromatogram(relativeDataFolderPath(), fileURL().stem().string(), true);
  Expected<std::filesystem::path> folderURL =
      folder ? library.URLForRelativePath(*folder) : Expected<std::filesystem::path>(unexpected(folder.error()));
  if (!folderURL) {
    addImportError(formatError(folderURL.error(), spectrumFolderNotMadeCode, format_.messages.noSpectrumFolder));
    cancel();
    return false;
  }
  spectrumFolder_ = *folder;

  const std::uint64_t size = file_->size();
  const std::int64_t threads =
      sizes_.numberOfSlices
          ? std::max<std::int64_t>(*sizes_.numberOfSlices, 1)
          : numberOfSlices(size, services_->threadCount(), format_.leastSliceBytes);
  // Rounded up, so that the slices reach the end of the file. Ten bytes in 4 slices give 3 bytes
  // each: 0-3, 3-6, 6-9 and 9-10. Five bytes give 2 each, and the last slice, 5-5, is empty; its
  // worker then reads no window.
  const std::uint64_t sliceBytes = (size + static_cast<std::uint64_t>(threads) - 1) / static_cast<std::uint64_t>(threads);
  std::vector<std::unique_ptr<Slice>> slices;
  for (std::int64_t i = 0; i < threads; ++i) {
    auto slice = std::make_unique<Slice>();
    slice->location = std::min(size, sliceBytes * static_cast<std::uint64_t>(i));
    slice->end = std::min(size, sliceBytes * static_cast<std::uint64_t>(i + 1));
    slice->threadNumber = static_cast<std::int32_t>(i);
    slice->chromatogramID = importedChroID();
    slice->dataFiles = std::make_unique<DataFileBatch>(*folderURL, outputOperationQueue_.get());
    slices.push_back(std::move(slice));
  }
  OperationQueue& queue = services_->defaultQueue();
  std::vector<std::shared_ptr<Operation>> operations;
  for (std::unique_ptr<Slice>& slice : slices) {
    // The block holds a plain pointer to the slice. This holds good because slices stays in scope
    // until the wait below has seen each queued operation finish.
    auto operation = std::make_shared<BlockOperation>([this, work = slice.get()] { spectrumImport(*work); });
    addSubOperation(operation);
    if (Expected<void> added = queue.addOperation(operation); !added) {
      addImportError(formatError(added.error(), runNotImportedCode, format_.messages.notImported));
      cancel();
      // No early return here: operations already queued still use their slices and have to be
      // waited for.
      continue;
    }
    operations.push_back(operation);
  }
  for (const std::shared_ptr<Operation>& operation : operations) mustSucceed(operation->waitUntilFinished());
  phaseTimes().markSlicesEnded();
  removeFinishedSubOperations();
  if (isCancelled()) return false;
  // Read once the workers have finished, since each adds its counts only at its end. The flag
  // tells main() to refuse this file without cancelling.
  if (spectraWithPoints_ == 0) {
    holdsNoSpectrum_ = true;
    return false;
  }

  // A copy, so that the format's own steps stay as they are when willComplete() adjusts them for
  // this run.
  ChromatogramImportSteps steps = format_.completionSteps;
  willComplete(steps);
  ChromatogramImportCompletion completion(*this, contexts_->main, contexts_->service, outputOperationQueue_.get(),
                                          {.relativePath = spectrumFolder_, .url = *folderURL},
                                          format_.completionMessages, steps);
  return completion.complete(importMark_->witness());
}

// The start of the first spectrum start tag at or after from that opens a window, looked for in
// blocks from searchFrom on; none before the end of the file.
std::optional<std::uint64_t> SlicedFormatImportOperation::nextWindowStart(std::uint64_t from,
                                                                          std::uint64_t searchFrom) const {
  const std::uint64_t size = file_->size();
  const std::string_view start = format_.spectrumStart;
  std::uint64_t searched = searchFrom;
  while (searched < size) {
    // At least one byte per block, or the search would not advance.
    const std::uint64_t blockEnd = std::min(size, searched + std::max<std::uint64_t>(sizes_.blockBytes, 1));
    // Overlapping the blocks by the length of what is sought finds it across their border.
    const std::uint64_t blockStart = searched > from + start.size() ? searched - start.size() + 1 : from;
    const std::string_view block = file_->bytes(blockStart, blockEnd - blockStart);
    // A start tag that does not open a window is stepped over by one byte, and the search goes on
    // behind it in the same block.
    for (std::size_t found = findIgnoringAsciiCase(block, start); found != std::string_view::npos;
         found = findIgnoringAsciiCase(block, start, found + 1)) {
      const std::uint64_t at = blockStart + found;
      // The test is given the text up to the end of the file and not just the block, so that a tag
      // cut by the block's border can still be judged whole.
      if (opensWindow(file_->bytes(at, size - at))) return at;
    }
    searched = blockEnd;
  }
  return std::nullopt;
}

// Like nextWindowStart(), but searches only the given text and returns an index into it, not a
// file offset. textLocation is the text's place in the file, from which the test is given the
// bytes beyond the text too.
std::optional<std::size_t> SlicedFormatImportOperation::firstWindowStart(std::string_view text,
                                                                         std::uint64_t textLocation) const {
  const std::uint64_t size = file_->size();
  for (std::size_t found = findIgnoringAsciiCase(text, format_.spectrumStart); found != std::string_view::npos;
       found = findIgnoringAsciiCase(text, format_.spectrumStart, found + 1)) {
    const std::uint64_t at = textLocation + found;
    if (opensWindow(file_->bytes(at, size - at))) return found;
  }
  return std::nullopt;
}

std::optional<std::size_t> SlicedFormatImportOperation::firstSpectrumStart(std::string_view text) const {
  const std::size_t found = findIgnoringAsciiCase(text, format_.spectrumStart);
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

// Works through one slice, window by window: find where the window ends, parse its spectra, finish
// its data files, save. A window runs to the first window start at or after its nominal end. With
// a slice border at 1000 and window starts at 940 and 1130, the slice before the border reads up
// to 1130 and the slice behind it begins there, so neither skips nor repeats a spectrum.
void SlicedFormatImportOperation::spectrumImport(Slice& slice) {
  slice.context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  ManagedObjectContext& context = *slice.context;
  // Attached directly to the store's coordinator, so that each worker saves its own windows
  // without going through the contexts of the import.
  context.setPersistentStoreCoordinator(dataStore());
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  mustSucceed(context.performAndWait([&] { setIsImporting(context, true); }));

  // One importer serves all windows of the slice, as its counters are read only after the last
  // one.
  std::unique_ptr<SpectrumWindowImporter> importer = makeWindowImporter({.relativeDataFolderPath = spectrumFolder_,
                                                                          .dataFiles = *slice.dataFiles,
                                                                          .threadNumber = slice.threadNumber,
                                                                          .phaseTimes = &phaseTimes(),
                                                                          .documentEncoding = documentEncoding_});

  const std::uint64_t size = file_->size();
  const std::uint64_t backStep = format_.windowBackStep;
  // A window longer than the back step, so that every window moves on.
  const std::uint64_t windowBytes = std::max<std::uint64_t>(sizes_.windowBytes, 4 * backStep);
  std::uint64_t location = slice.location;
  // An empty slice, as a small file may give, has nothing to read.
  bool lastWindow = slice.location >= slice.end;
  slice.nextPosition = slice.location;
  while (!lastWindow && !isCancelled()) {
    // The window, and the text beyond it up to the next window's start.
    std::uint64_t end = location + windowBytes;
    if (end >= slice.end) {
      end = slice.end;
      lastWindow = true;
    }
    std::string_view text;
    // The next start may lie beyond the slice's end even when this is not the last window. The
    // following round then finds that same start again and adds only the bytes of the back step.
    if (std::optional<std::uint64_t> next = nextWindowStart(end, end)) {
      text = file_->bytes(location, *next - location);
      slice.nextPosition = *next;
    } else {
      // No window opens any more in the file, so this one takes the rest up to the last end tag
      // and leaves out the closing tags of the enclosing elements. Without an end tag the text
      // stays empty.
      lastWindow = true;
      const std::string_view rest = file_->bytes(location, size - location);
      const std::size_t lastEnd = findLastIgnoringAsciiCase(rest, format_.spectrumEnd);
      if (lastEnd != std::string_view::npos) text = rest.substr(0, lastEnd + format_.spectrumEnd.size());
      slice.nextPosition = location + text.size();
    }

    // The file's first window starts at its first spectrum, whatever window it would open: the
    // spectra before the first that opens a window are read too.
    const std::optional<std::size_t> first =
        location == slice.location && slice.location == 0 ? firstSpectrumStart(text) : firstWindowStart(text, location);
    if (first && !isCancelled()) {
      const std::string_view spectra = text.substr(*first);
      std::optional<Error> failure;
      mustSucceed(context.performAndWait([&] {
        if (!slice.chromatogramID) {
          const Error missing = Error::internal("no chromatogram to import into").withContext(fileURL().string());
          failure = RawforgeErrors::error(missing, RawforgeErrors::fileNotImported);
          return;
        }
        Spectrum* lastSpectrum = nullptr;
        // The previous window's last spectrum is fetched anew by its ID, as the reset may have
        // dropped the object. If it cannot be fetched, the importer is given null, as it is for
        // the slice's first window.
        if (slice.lastSpectrumID)
          lastSpectrum = dynamic_cast<Spectrum*>(context.existingObjectWithID(*slice.lastSpectrumID).value_or(nullptr));
        const SpectrumWindowImporter::Window window{.context = context,
                                                    .chromatogramID = *slice.chromatogramID,
                                                    .importManager = importManager(),
                                                    .dataIsMSCentroided = isMSCentroided(),
                                                    .dataIsMSMSCentroided = isMSMSCentroided(),
                                                    .importer = this,
                                                    .lastSpectrum = lastSpectrum};
        // The importer measures some of its work itself; that time is taken off below, so that it
        // is not counted as XML parsing too.
        const ImportPhaseTimes::Clock::time_point parseStart = ImportPhaseTimes::Clock::now();
        // One pass over the window: read in chunks, which costs less than touching its mapped pages.
        const std::uint64_t spectraStart = location + *first;
        Expected<void> parsed = importer->parseWindow(
            window, [&](const SpectrumWindowImporter::WindowPieceTaker& take) {
              return file_->readInChunks(spectraStart, spectra.size(), windowPieceBytes, take);
            },
            spectra.size());
        phaseTimes().add(ImportPhaseTimes::Phase::xmlParsing,
                         ImportPhaseTimes::Clock::now() - parseStart - importer->measuredInWindow());
        // A parse that ends early because the import was cancelled is not reported as an
        // unreadable file.
        if (!parsed && !isCancelled()) {
          Error reason = parsed.error();
          // The importer's position counts from the first spectrum of the window, so the window's
          // location and that spectrum's index are added to get the place in the file.
          if (std::optional<std::uint64_t> at = importer->malformedAt())
            reason = reason.withContext(fmt::format("{}: could not be read at line {}", fileURL().string(),
                                                    fileLineAt(location + *first + *at)));
          else reason = reason.withContext(fileURL().string());
          failure = RawforgeErrors::error(reason, RawforgeErrors::fileNotImported);
        }
      }));
      // The window's files are durable before the save that names them; a file not written fails
      // the import before anything of the window is committed.
      std::vector<DataFileBatch::FailedFile> failedFiles;
      {
        ImportPhaseTimes::Scope files(&phaseTimes(), ImportPhaseTimes::Phase::files);
        failedFiles = slice.dataFiles->finishBatch();
      }
      // Only one failure is reported for a window: the parse error if there is one, otherwise the
      // first file that could not be written.
      for (const DataFileBatch::FailedFile& failed : failedFiles) {
        if (!failure) failure = RawforgeErrors::error(failed.error, RawforgeErrors::fileNotImported);
      }
      if (failure) {
        addImportError(*failure);
        cancel();
        // Leaves before the save below, so nothing of this window is committed; the counters and
        // the draining after the loop still run.
        break;
      }
    }
    // Sent for windows without spectra as well, so that the progress keeps pace with the bytes
    // passed over.
    send({{std::string(SlicedProgress::incrementBy), static_cast<double>(text.size())}});
    mustSucceed(context.performAndWait([&] {
      ImportPhaseTimes::Scope store(&phaseTimes(), ImportPhaseTimes::Phase::store);
      if (Expected<void> saved = context.save(); !saved)
        addImportError(formatError(saved.error(), notSavedWhileImportingSpectraCode, format_.messages.notSavedWhileImporting));
      // The ID is noted before the importer forgets the object and the context is reset, since the
      // pointer must not be used after that.
      if (Spectrum* last = importer->lastSpectrum(); last != nullptr && !last->isDeleted())
        slice.lastSpectrumID = last->objectID();
      importer->forgetLastSpectrum();
      // The reset keeps memory bounded by a window and not by the slice; a format that needs its
      // objects across windows opts out.
      if (!format_.keepsWindowObjects) context.reset();
    }));
    // The offsets are unsigned, so a back step larger than the position must end at 0 and not wrap
    // round.
    location = slice.nextPosition >= backStep ? slice.nextPosition - backStep : 0;
  }
  // Added once per slice, after its last window, to totals that the workers share.
  spectraWithPoints_ += importer->spectraWithPoints();
  spectraWithoutPoints_ += importer->spectraWithoutPoints();
  spectraAboveLevelTwo_ += importer->spectraAboveLevelTwo();
  spectraWithoutLevel_ += importer->spectraWithoutLevel();
  spectraOfUnknownTime_ += importer->spectraOfUnknownTime();
  // Left out after a cancel, since abort() removes the spectra anyway.
  if (!isCancelled()) endTimeStep(slice, importer->lastSpectrumHasEnded());
  // Reached on each way out of the loop, so no write of this slice is still pending when its
  // operation ends.
  slice.dataFiles->cancelAndDrain();
}

// Gives the slice's last spectrum its end time, which is the start time of the spectrum after it.
// That one belongs to the next slice, so its time is read from the file's text at nextPosition,
// without waiting for the other worker.
void SlicedFormatImportOperation::endTimeStep(Slice& slice, bool lastSpectrumHasEnded) {
  ManagedObjectContext& context = *slice.context;
  const std::optional<float> time =
      nextSpectrumStartTime(file_->bytes(slice.nextPosition, sizes_.endTimeBytes.value_or(format_.endTimeBytes)));
  mustSucceed(context.performAndWait([&] {
    // The end is set only when it lies after the start: for a spectrum starting at 12.5, a next
    // time of 12.8 is stored and one of 12.5 is not. Nothing is set when no time was found or the
    // importer says that the spectrum has already ended.
    if (time && slice.lastSpectrumID && !lastSpectrumHasEnded) {
      if (auto* last = dynamic_cast<Spectrum*>(context.existingObjectWithID(*slice.lastSpectrumID).value_or(nullptr));
          last != nullptr && *time > last->startX2().value_or(0)) {
        last->setEndX2(static_cast<double>(*time));
      }
    }
    if (Expected<void> saved = context.save(); !saved)
      addImportError(formatError(saved.error(), notSavedWhileImportingSpectraCode, format_.messages.notSavedAtSliceEnd));
    context.reset();
  }));
}

// ---- giving up

// Nothing of a given-up import stays: the data file writes stop, then the chromatogram's folder
// leaves the library and the chromatogram goes with everything that hangs on it (batch-deleted
// from the store). The cancel that brought the operation here must not stop the store's reads of
// this clean-up.
void SlicedFormatImportOperation::abort() {
  WorkCancellation::Suspension cleanUp;
  // Writes still running would otherwise put files into the folder while it is being removed.
  if (outputOperationQueue_) mustSucceed(outputOperationQueue_->waitUntilAllOperationsAreFinished());
  // The import has ended: what stays of it is for the next clean-up.
  struct MarkRelease {
    std::optional<ImportMark>& mark;
    ~MarkRelease() { mark.reset(); }
  } releaseMark{importMark_};
  // Without a chromatogram there are no rows to delete, so only the mark is let go.
  if (!importedChroID() || !contexts_) return;
  const ManagedObjectID id = *importedChroID();
  // Errors from before the clean-up are expected here; only those added from now on decide whether
  // the folder may go.
  const std::size_t errorsBefore = errors().size();
  // Drops unsaved changes first, so that the save below carries the deletion and no remains of the
  // import.
  resetOnContextQueue(contexts_->main);
  mustSucceed(contexts_->main.performAndWait([&] {
    auto* chromatogram = dynamic_cast<Chromatogram*>(contexts_->main.existingObjectWithID(id).value_or(nullptr));
    // A chromatogram that never reached the store leaves nothing to delete. That adds no error,
    // and the folder is still discarded below.
    if (chromatogram == nullptr) return;
    BatchDeletionResult deleted = chromatogram->willBeDeleted(nullptr);
    if (!deleted.succeeded()) addImportError(*deleted.error);
    mustSucceed(contexts_->main.deleteObject(chromatogram));
    if (Expected<void> saved = contexts_->main.save(); !saved) addImportError(saved.error());
  }));
  // The deletion has so far reached only the parent context; this save passes it on to the store.
  if (Expected<void> saved = saveOnContextQueue(contexts_->service); !saved) addImportError(saved.error());
  resetOnContextQueue(contexts_->service);
  setImportedChroID(std::nullopt);
  // A run whose rows could not go (a full disk) keeps its folder and the mark in it, so that the
  // next clean-up removes both; otherwise the folder leaves the library at once and its thousands
  // of files go in the background.
  if (errors().size() > errorsBefore) return;
  // Looked up through the context again, and a library that is no longer there is reported, since
  // the folder then stays.
  const std::optional<ProcessServices> services = ProcessServices::of(contexts_->main);
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr)
    addImportError(Error::unsupported("No data library is open to remove the run's data folder from"));
  else if (Expected<void> discarded = discardChromatogramDataFolder(*library, relativeDataFolderPath()); !discarded)
    addImportError(discarded.error());
}

}  // namespace tessivane
