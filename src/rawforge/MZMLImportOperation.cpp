// MZMLImportOperation - imports one mzML file as one chromatogram.
#include "rawforge/MZMLImportOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/io/MappedFile.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/AsciiSearch.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/ChromatogramImportCompletion.h"
#include "rawforge/ContextQueueWork.h"
#include "rawforge/MZMLParserImporter.h"
#include "rawforge/MZMLParserSpectrumExtractor.h"
#include "rawforge/RawforgeErrors.h"
#include "rawforge/XMLElementSearch.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"

namespace tessivane {
namespace {

using Progress = ProgressDictionary;
constexpr std::string_view spectrumStart = "<spectrum ";
constexpr std::string_view spectrumEnd = "</spectrum>";
// The writes of data files that run at a time.
constexpr int dataFileWriters = 8;

namespace MzMLErrors {
constexpr std::string_view notAnalyzed =
    "Failure to import an MZML data file. An error occurred while trying to analyze the mass values for their "
    "characteristics.";
constexpr std::string_view notPrepared =
    "Failure to import an MZML data file. Could not save the store while preparing the import of data.";
constexpr std::string_view noSpectrumFolder =
    "Failure to import an MZML data file.  The folder for storing the imported spectra could not be created.";
constexpr std::string_view notSavedWhileImporting =
    "Failure to import an MZML data file. The store could not be saved while importing mzML spectra.";
constexpr std::string_view modelNotDetermined =
    "Failure to import an MZML data file. The mass data could not be correctly analyzed.";
constexpr std::string_view notImported =
    "Failure to import an MZML data file. An error occurred when trying to import the data.";

Error make(std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::string(message));
}
Error make(const Error& underlying, std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(rawforgeErrorDomain), code,
                                               std::string(message));
}
}  // namespace MzMLErrors

}  // namespace

// The contexts of one import: the operation context, a private child of the import's service
// context.
class MZMLImportOperation::Contexts {
public:
  explicit Contexts(ManagedObjectContext& service)
      : service(service), main(ManagedObjectContext::ConcurrencyType::privateQueue) {
    main.setParentContext(&service);
    main.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  }
  ManagedObjectContext& service;
  ManagedObjectContext main;
};

struct MZMLImportOperation::SamplingResult {
  std::vector<SpectrumSample> spectra;
  std::vector<SpectrumSample> fragmentSpectra;
};

// One byte slice of the file and what its worker has done.
struct MZMLImportOperation::Slice {
  std::uint64_t location = 0;
  std::uint64_t end = 0;
  std::int32_t threadNumber = 0;
  std::optional<ManagedObjectID> chromatogramID;
  std::uint64_t nextPosition = 0;
  std::optional<ManagedObjectID> lastSpectrumID;
  std::unique_ptr<ManagedObjectContext> context;
  std::unique_ptr<DataFileBatch> dataFiles;
};

MZMLImportOperation::MZMLImportOperation() = default;

MZMLImportOperation::~MZMLImportOperation() = default;

void MZMLImportOperation::send(Value::Dictionary values) {
  if (importManager() != nullptr) importManager()->updateProgressManager(std::move(values));
}

void MZMLImportOperation::addImportError(Error error) { addError(std::move(error)); }

void MZMLImportOperation::main() {
  if (isCancelled()) return;
  Expected<MappedFile> mapped = MappedFile::open(fileURL());
  if (!mapped) {
    // Not a regular file, or one that cannot be read: said, never passed over in silence.
    addImportError(RawforgeErrors::error(mapped.error(), RawforgeErrors::fileNotImported));
    return;
  }
  file_ = std::make_unique<MappedFile>(std::move(*mapped));
  if (serviceContext() == nullptr || ProcessAlias::delegate() == nullptr ||
      ProcessAlias::delegate()->dataLibrary() == nullptr) {
    addImportError(RawforgeErrors::error(RawforgeErrors::noStore));
    return;
  }
  contexts_ = std::make_unique<Contexts>(*serviceContext());
  outputOperationQueue_ = std::make_unique<OperationQueue>();
  (void)outputOperationQueue_->setMaxConcurrentOperationCount(dataFileWriters);

  if (!modelXAxisForMZMLChromatogramFromLocation() && !isCancelled()) {
    addImportError(MzMLErrors::make(10, MzMLErrors::notAnalyzed));
    cancel();
  }
  if (isCancelled()) return abort();
  if (!importMZMLChromatogramFromLocation() && !isCancelled()) {
    addImportError(MzMLErrors::make(15, MzMLErrors::notImported));
    cancel();
  }
  if (isCancelled()) abort();
}

// ---- the m/z axis models

bool MZMLImportOperation::modelXAxisForMZMLChromatogramFromLocation() {
  send({{std::string(Progress::message), "Analyzing Data"},
        {std::string(Progress::info), "Reading in mass spectra"},
        {std::string(Progress::maximumIndicatorValue), -1}});
  SamplingResult samples = spectrumExtractionForXAxisModelling(0, file_->size(), sizes_.numberOfSpectraToRead);
  if (isCancelled() || !errors().empty()) return false;
  std::shared_ptr<SpectrumModel> spectrumModel =
      this->spectrumModel() ? this->spectrumModel() : std::make_shared<SpectrumModel>();
  if (!determineModel(spectrumModel, samples.spectra)) return false;
  setSpectrumModel(spectrumModel);
  std::shared_ptr<SpectrumModel> fragmentModel =
      fragmentSpectrumModel() ? fragmentSpectrumModel() : std::make_shared<SpectrumModel>();
  if (!determineModel(fragmentModel, samples.fragmentSpectra)) return false;
  setFragmentSpectrumModel(fragmentModel);
  return true;
}

bool MZMLImportOperation::determineModel(std::shared_ptr<SpectrumModel>& model, std::vector<SpectrumSample>& samples) {
  std::stable_sort(samples.begin(), samples.end(),
                   [](const SpectrumSample& a, const SpectrumSample& b) { return a.ySum > b.ySum; });
  std::vector<std::vector<double>> xData;
  std::vector<std::vector<double>> yData;
  for (SpectrumSample& sample : samples) {
    if (!sample.xValues) continue;
    xData.push_back(std::move(*sample.xValues));
    yData.push_back(std::move(sample.yValues));
  }
  Expected<void> determined = model->determineXAxisFunctionPrototype(xData, yData);
  if (determined) return true;
  addImportError(MzMLErrors::make(determined.error(), 14, MzMLErrors::modelNotDetermined));
  return false;
}

MZMLImportOperation::SamplingResult MZMLImportOperation::spectrumExtractionForXAxisModelling(
    std::uint64_t location, std::uint64_t length, std::int64_t numberOfSpectraToRead) {
  SamplingResult result;
  bool spectraComplete = false;
  bool fragmentSpectraComplete = false;
  const std::uint64_t rangeEnd = std::min(file_->size(), location + length);
  const std::uint64_t chunkBytes = std::max<std::uint64_t>(sizes_.chunkBytes, 1);
  for (std::uint64_t p = location; p < rangeEnd && !isCancelled(); p += chunkBytes) {
    const std::string_view chunk = file_->bytes(p, std::min(chunkBytes, rangeEnd - p));
    if (chunk.empty()) break;
    const bool lastChunk = p + chunkBytes >= rangeEnd;
    std::optional<std::size_t> start;
    auto firstSpectrumOfLevel = [&](std::string_view level) -> std::optional<std::size_t> {
      std::optional<TextRange> element =
          XMLElementSearch::elementRange(chunk, 0, {"\"ms level\"", level}, XMLElementSearch::Options{});
      if (!element) return std::nullopt;
      const std::size_t found = findLastIgnoringAsciiCase(chunk, spectrumStart, element->location);
      if (found == std::string_view::npos) return std::nullopt;
      return found;
    };
    if (!spectraComplete) start = firstSpectrumOfLevel("value=\"1\"");
    if (!start && !fragmentSpectraComplete) {
      send({{std::string(Progress::info), "Searching for fragment spectra"}});
      start = firstSpectrumOfLevel("value=\"2\"");
    }
    if (start) {
      // The last spectrum of the chunk may be cut, and is left out; at the end of the range the
      // chunk ends with whole spectra.
      std::size_t end = findLastIgnoringAsciiCase(chunk, spectrumStart);
      if (lastChunk) {
        const std::size_t lastEnd = findLastIgnoringAsciiCase(chunk, spectrumEnd);
        if (lastEnd != std::string_view::npos && lastEnd > *start) end = lastEnd + spectrumEnd.size();
      }
      if (end != std::string_view::npos && end > *start) {
        MZMLParserSpectrumExtractor extractor;
        extractor.readSpectra = !spectraComplete;
        extractor.readFragmentSpectra = !fragmentSpectraComplete;
        extractor.numberOfSpectraToExtract = numberOfSpectraToRead - static_cast<std::int64_t>(result.spectra.size());
        extractor.numberOfFragmentSpectraToExtract =
            numberOfSpectraToRead - static_cast<std::int64_t>(result.fragmentSpectra.size());
        XMLParser parser(extractor);
        Expected<void> parsed = parser.parseChunk("<mzML>\n");
        if (parsed) parsed = parser.parseChunk(chunk.substr(*start, end - *start));
        if (parsed) parsed = parser.parseChunk("\n</mzML>");
        if (parsed) parsed = parser.finish();
        // The extractor stops the parse itself once it has its samples.
        if (!parsed && !parsed.error().is(Error::Code::cancelled)) {
          const std::uint64_t offset = p + *start + static_cast<std::uint64_t>(std::max<std::int64_t>(parser.byteOffset() - 7, 0));
          addImportError(RawforgeErrors::error(
              parsed.error().withContext(fmt::format("{}: could not be read at line {}", fileURL().string(),
                                                     fileLineAt(offset))),
              RawforgeErrors::fileNotImported));
          return result;
        }
        for (SpectrumSample& sample : extractor.extractedSpectra()) result.spectra.push_back(std::move(sample));
        for (SpectrumSample& sample : extractor.extractedFragmentSpectra())
          result.fragmentSpectra.push_back(std::move(sample));
      }
    }
    spectraComplete = static_cast<std::int64_t>(result.spectra.size()) >= numberOfSpectraToRead;
    fragmentSpectraComplete = static_cast<std::int64_t>(result.fragmentSpectra.size()) >= numberOfSpectraToRead;
    if (spectraComplete && fragmentSpectraComplete) break;
  }
  return result;
}

std::uint64_t MZMLImportOperation::fileLineAt(std::uint64_t offset) const {
  const std::string_view before = file_->bytes(0, offset);
  return 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

// ---- the chromatogram in slices

bool MZMLImportOperation::prepareChromatogram() {
  const std::string baseName = fileURL().stem().string();
  send({{std::string(Progress::message), fmt::format("Importing \"{}\"", baseName)},
        {std::string(Progress::info), ""},
        {std::string(Progress::maximumIndicatorValue), static_cast<double>(file_->size())}});
  (void)contexts_->main.performAndWait([&] { setIsImporting(contexts_->main, true); });
  (void)contexts_->service.performAndWait([&] { setIsImporting(contexts_->service, true); });

  std::optional<Error> failure;
  (void)contexts_->main.performAndWait([&] {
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
    setImportedChroID(chromatogram.objectID());
  });
  if (!failure) {
    if (Expected<void> saved = saveOnContextQueue(contexts_->service); !saved) failure = saved.error();
  }
  if (failure) {
    addImportError(MzMLErrors::make(*failure, 11, MzMLErrors::notPrepared));
    cancel();
    return false;
  }
  return true;
}

bool MZMLImportOperation::importMZMLChromatogramFromLocation() {
  if (!prepareChromatogram() || isCancelled()) return false;

  DataLibrary& library = *ProcessAlias::delegate()->dataLibrary();
  Expected<std::string> folder =
      library.relativePathForSpectrumFolderOfChromatogram(relativeDataFolderPath(), fileURL().stem().string(), true);
  Expected<std::filesystem::path> folderURL =
      folder ? library.URLForRelativePath(*folder) : Expected<std::filesystem::path>(unexpected(folder.error()));
  if (!folderURL) {
    addImportError(MzMLErrors::make(folderURL.error(), 13, MzMLErrors::noSpectrumFolder));
    cancel();
    return false;
  }
  spectrumFolder_ = *folder;

  const std::int64_t threads = std::max<std::int64_t>(
      sizes_.numberOfSlices.value_or(ProcessAlias::delegate()->maximumNumberOfThreads()), 1);
  const std::uint64_t size = file_->size();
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
  OperationQueue& queue = ProcessAlias::delegate()->defaultOperationQueue();
  std::vector<std::shared_ptr<Operation>> operations;
  for (std::unique_ptr<Slice>& slice : slices) {
    auto operation = std::make_shared<BlockOperation>([this, work = slice.get()] { spectrumImport(*work); });
    addSubOperation(operation);
    if (Expected<void> added = queue.addOperation(operation); !added) {
      addImportError(MzMLErrors::make(added.error(), 15, MzMLErrors::notImported));
      cancel();
      continue;
    }
    operations.push_back(operation);
  }
  for (const std::shared_ptr<Operation>& operation : operations) (void)operation->waitUntilFinished();
  removeFinishedSubOperations();
  if (isCancelled()) return false;

  ChromatogramImportCompletion completion(*this, contexts_->main, contexts_->service, outputOperationQueue_.get(),
                                          {.relativePath = spectrumFolder_, .url = *folderURL},
                                          ChromatogramImportMessages::mzML());
  return completion.complete();
}

void MZMLImportOperation::spectrumImport(Slice& slice) {
  slice.context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  ManagedObjectContext& context = *slice.context;
  context.setPersistentStoreCoordinator(dataStore());
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  (void)context.performAndWait([&] { setIsImporting(context, true); });

  MZMLParserImporter importer;
  importer.relativeDataFolderPath = spectrumFolder_;
  importer.dataFiles = slice.dataFiles.get();
  importer.threadNumber = slice.threadNumber;
  importer.phaseTimes = &phaseTimes();

  const std::uint64_t size = file_->size();
  // A window longer than the back step, so that every window moves on.
  const std::uint64_t windowBytes = std::max<std::uint64_t>(sizes_.windowBytes, 4 * windowBackStep);
  std::uint64_t location = slice.location;
  bool lastWindow = slice.location >= slice.end;
  slice.nextPosition = slice.location;
  while (!lastWindow && !isCancelled()) {
    // The window, and the text beyond it up to the next spectrum's start.
    std::uint64_t end = location + windowBytes;
    if (end >= slice.end) {
      end = slice.end;
      lastWindow = true;
    }
    std::string_view text;
    std::uint64_t searched = end;
    std::optional<std::uint64_t> next;
    while (searched < size) {
      const std::uint64_t blockEnd = std::min(size, searched + std::max<std::uint64_t>(sizes_.blockBytes, 1));
      // Overlapping the blocks by the length of what is sought finds it across their border.
      const std::uint64_t from = searched > end + spectrumStart.size() ? searched - spectrumStart.size() + 1 : end;
      const std::string_view block = file_->bytes(from, blockEnd - from);
      const std::size_t found = findIgnoringAsciiCase(block, spectrumStart);
      if (found != std::string_view::npos) {
        next = from + found;
        break;
      }
      searched = blockEnd;
    }
    if (next) {
      text = file_->bytes(location, *next - location);
      slice.nextPosition = *next;
    } else {
      lastWindow = true;
      const std::string_view rest = file_->bytes(location, size - location);
      const std::size_t lastEnd = findLastIgnoringAsciiCase(rest, spectrumEnd);
      if (lastEnd != std::string_view::npos) text = rest.substr(0, lastEnd + spectrumEnd.size());
      slice.nextPosition = location + text.size();
    }

    const std::size_t first = findIgnoringAsciiCase(text, spectrumStart);
    if (first != std::string_view::npos && !isCancelled()) {
      const std::string_view spectra = text.substr(first);
      std::optional<Error> failure;
      (void)context.performAndWait([&] {
        importer.managedObjectContext = &context;
        importer.chromatogramID = slice.chromatogramID;
        importer.importManager = importManager();
        importer.dataIsMSCentroided = isMSCentroided();
        importer.dataIsMSMSCentroided = isMSMSCentroided();
        importer.importer = this;
        importer.lastSpectrum = nullptr;
        if (slice.lastSpectrumID)
          importer.lastSpectrum = dynamic_cast<Spectrum*>(context.existingObjectWithID(*slice.lastSpectrumID).value_or(nullptr));
        const ImportPhaseTimes::Clock::time_point parseStart = ImportPhaseTimes::Clock::now();
        Expected<void> parsed = importer.parseWindow(spectra);
        phaseTimes().add(ImportPhaseTimes::Phase::xmlParsing,
                         ImportPhaseTimes::Clock::now() - parseStart - importer.measuredInWindow());
        if (!parsed && !isCancelled()) {
          Error reason = parsed.error();
          if (std::optional<std::uint64_t> at = importer.malformedAt())
            reason = reason.withContext(fmt::format("{}: could not be read at line {}", fileURL().string(),
                                                    fileLineAt(location + first + *at)));
          else reason = reason.withContext(fileURL().string());
          failure = RawforgeErrors::error(reason, RawforgeErrors::fileNotImported);
        }
      });
      // The window's files are durable before the save that names them; a file not written fails
      // the import before anything of the window is committed.
      std::vector<DataFileBatch::FailedFile> failedFiles;
      {
        ImportPhaseTimes::Scope files(&phaseTimes(), ImportPhaseTimes::Phase::files);
        failedFiles = slice.dataFiles->finishBatch();
      }
      for (const DataFileBatch::FailedFile& failed : failedFiles) {
        if (!failure) failure = RawforgeErrors::error(failed.error, RawforgeErrors::fileNotImported);
      }
      if (failure) {
        addImportError(*failure);
        cancel();
        break;
      }
    }
    send({{std::string(Progress::incrementBy), static_cast<double>(text.size())}});
    (void)context.performAndWait([&] {
      ImportPhaseTimes::Scope store(&phaseTimes(), ImportPhaseTimes::Phase::store);
      if (Expected<void> saved = context.save(); !saved)
        addImportError(MzMLErrors::make(saved.error(), 13, MzMLErrors::notSavedWhileImporting));
      if (importer.lastSpectrum != nullptr && !importer.lastSpectrum->isDeleted())
        slice.lastSpectrumID = importer.lastSpectrum->objectID();
      importer.lastSpectrum = nullptr;
      context.reset();
    });
    location = slice.nextPosition >= windowBackStep ? slice.nextPosition - windowBackStep : 0;
  }
  if (!isCancelled()) endTimeStep(slice);
  slice.dataFiles->cancelAndDrain();
}

// The start time of the first MS1 or fragment spectrum in text (the spectra of other levels are
// not stored, so a stored spectrum ends where the next stored one starts); minutes, in single
// precision.
static std::optional<float> nextStoredSpectrumStartTime(std::string_view text) {
  std::size_t position = 0;
  while (std::optional<TextRange> element =
             XMLElementSearch::elementRange(text, position, {"scan start time", "value"}, XMLElementSearch::Options{})) {
    position = element->end();
    const std::string_view tag = text.substr(element->location, element->length);
    const std::size_t spectrum = findLastIgnoringAsciiCase(text, spectrumStart, element->location);
    if (spectrum != std::string_view::npos) {
      const std::string_view head = text.substr(spectrum, element->location - spectrum);
      if (std::optional<TextRange> level =
              XMLElementSearch::elementRange(head, 0, {"\"ms level\""}, XMLElementSearch::Options{})) {
        const std::optional<std::string_view> value =
            XMLElementSearch::attributeValue(head.substr(level->location, level->length), "value");
        const std::int64_t number = value ? leadingInteger(*value) : 0;
        if (number != 1 && number != 2) continue;
      }
    }
    // The value that follows the parameter's name inside the tag.
    const std::size_t named = findIgnoringAsciiCase(tag, "scan start time");
    const std::optional<std::string_view> value = XMLElementSearch::attributeValue(tag.substr(named), "value");
    if (!value) return std::nullopt;
    float time = static_cast<float>(leadingDouble(*value));
    if (XMLElementSearch::attributeValue(tag, "unitName") == "second") time /= 60.0f;
    return time;
  }
  return std::nullopt;
}

void MZMLImportOperation::endTimeStep(Slice& slice) {
  ManagedObjectContext& context = *slice.context;
  const std::optional<float> time =
      nextStoredSpectrumStartTime(file_->bytes(slice.nextPosition, sizes_.endTimeBytes));
  (void)context.performAndWait([&] {
    if (time && slice.lastSpectrumID) {
      if (auto* last = dynamic_cast<Spectrum*>(context.existingObjectWithID(*slice.lastSpectrumID).value_or(nullptr));
          last != nullptr && *time > last->startX2().value_or(0)) {
        last->setEndX2(static_cast<double>(*time));
      }
    }
    if (Expected<void> saved = context.save(); !saved)
      addImportError(MzMLErrors::make(saved.error(), 13, MzMLErrors::notSavedWhileImporting));
    context.reset();
  });
}

// ---- giving up

// Nothing of a given-up import stays: the data file writes stop, then the chromatogram goes with
// everything that hangs on it (batch-deleted from the store) and its folder.
void MZMLImportOperation::abort() {
  if (outputOperationQueue_) (void)outputOperationQueue_->waitUntilAllOperationsAreFinished();
  if (!importedChroID() || !contexts_) return;
  const ManagedObjectID id = *importedChroID();
  resetOnContextQueue(contexts_->main);
  (void)contexts_->main.performAndWait([&] {
    auto* chromatogram = dynamic_cast<Chromatogram*>(contexts_->main.existingObjectWithID(id).value_or(nullptr));
    if (chromatogram == nullptr) return;
    BatchDeletionResult deleted = chromatogram->willBeDeleted(nullptr);
    if (!deleted.succeeded()) addImportError(*deleted.error);
    (void)contexts_->main.deleteObject(chromatogram);
    if (Expected<void> saved = contexts_->main.save(); !saved) addImportError(saved.error());
  });
  if (Expected<void> saved = saveOnContextQueue(contexts_->service); !saved) addImportError(saved.error());
  resetOnContextQueue(contexts_->service);
  setImportedChroID(std::nullopt);
}

}  // namespace tessivane
