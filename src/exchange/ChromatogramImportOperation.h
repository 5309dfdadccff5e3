// ChromatogramImportOperation - reads the spectrum and fragment spectrum elements of a whole-run
// ruvXML file (ChromatogramRuvXMLExport.h) into a run that the file's run element has already made,
// given a data folder and saved to the store (ChromatogramRuvXMLReader.h).
//
// The file is cut, by plain byte search, into byte ranges that begin at a spectrum start tag and end
// behind a spectrum end tag: min(ceil(size / 50 MB), threads) windows of ceil(size / count) bytes,
// halved once when above 150 MB, each cut in four ranges when more than one thread parses. The
// ranges are parsed on the default queue by as many workers as threads, each taking the next range
// until none is left (in an order that spreads the running ranges over the file: rangeOrder), so
// that the workers end together however unevenly the elements lie in the file. Each range is parsed by an XMLImporter of its own in a private context of its
// own straight on the store, window by window (XMLImporter::importSpectrumRange): each window is committed to the store and leaves memory, as
// the mzML import's slices do, so that memory is bounded by the windows, not by the file, and no
// range waits for another's save. When all ranges are done the MS1 spectra (and, for a run with
// parallel fragmentation, the fragment spectra) are linked in rising start time in the operation's
// context, also on the store, and committed. The points files a range writes go into the run's
// acquired folder without a sync each and are made durable in one pass before each window of the
// range is saved (AcquiredSpectrumFileBatch.h); they are written on a queue of the operation, up to
// 8 at a time, while the ranges parse on. A failed or cancelled import leaves the stored
// spectra for the caller to delete with the run (ChromatogramRuvXMLReader::finishSpectraImport).
//
// Behind the last range the file must hold "</Chromatogram>" and "</ruvXML>" and no further start
// tag; a file cut short is reported (155), not imported in part silently.
//
// Progress: the window "Importing chromatogram from file "<name>"" advances with the bytes parsed;
// every 100th spectrum of a kind sets the info text. Cancelling closes the window at once; each
// range stops after its current window; linking and the save still run (the caller then removes
// the run). Errors are collected in errors(), none stops the other ranges; all are of the domain
// "Tessivane_Error":
//   152 "The structure to be imported is not a file."        the path names no file
//   153 "The file to be imported can not be opened."         it cannot be sized or opened
//   154 "The import file could not be opened."               a range could not read the file
//   155 "The file could not be read completely."             a range's parse failed; the file is cut
//   156 "The appropriate chromatogram could not be found in the store."
//   153 "The store could not be saved."                      a range's context could not be saved, or no store
//   157 "An error occurred while parsing the xml file."      any other failure of a range
//   152 "Error while importing a chromatogram."               the save after the linking failed
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "exchange/AcquiredSpectrumFileBatch.h"
#include "exchange/ErrorCodes.h"
#include "exchange/ImportedSpectrumCounter.h"
#include "exchange/XMLImporter.h"
#include "foundations/ProcessServices.h"
#include "operations/SubOperationGroup.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class ProgressManager;

class ChromatogramImportOperation final : public Operation, public ImportedSpectrumCounter {
public:
  static constexpr std::int64_t notAFileErrorCode = ExchangeErrorCodes::code("chromatogramImportNotAFile");
  static constexpr std::int64_t fileNotOpenedErrorCode = ExchangeErrorCodes::code("chromatogramImportFileNotOpened");
  static constexpr std::int64_t importFileNotOpenedErrorCode =
      ExchangeErrorCodes::code("chromatogramImportFileNotOpenedForImport");
  static constexpr std::int64_t fileNotReadCompletelyErrorCode =
      ExchangeErrorCodes::code("chromatogramImportFileNotReadCompletely");
  static constexpr std::int64_t chromatogramNotFoundErrorCode =
      ExchangeErrorCodes::code("chromatogramImportChromatogramNotFound");
  static constexpr std::int64_t parsingErrorCode = ExchangeErrorCodes::code("chromatogramImportParsingFailed");
  static constexpr std::int64_t infoTextInterval = 100;
  static constexpr std::int64_t chainingStep = 50;
  static constexpr int concurrentFileWrites = 8;
  static constexpr std::uint64_t rangesPerWindow = 4;

  struct WindowSizes {
    std::uint64_t lower = 50'000'000;   // the file is searched in min(ceil(size / lower), threads) windows
    std::uint64_t upper = 150'000'000;  // a larger window is halved once
  };
  struct Sizes {
    WindowSizes windows;
    XMLImporter::SpectrumRangeSizes ranges;
  };
  // The sizes the operations made with services from now on start with; tests cut small files the
  // way large ones are cut. Thread-safe.
  static void setDefaultSizes(const ProcessServices& services, Sizes sizes);
  static Sizes defaultSizes(const ProcessServices& services);

  struct ByteRange {
    std::uint64_t lower = 0;
    std::uint64_t upper = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
  };

  // chromatogram: saved to the store (its context and every ancestor saved), of a private-queue
  // context (called on its queue). The progress window is made here, on the main thread (ProgressWindowOnMainThread.h).
  // The ranges run on the default queue of services, their points files go to its data library.
  ChromatogramImportOperation(const ProcessServices& services, Chromatogram& chromatogram,
                              std::filesystem::path fileURL);
  ~ChromatogramImportOperation() override;

  // The size of the windows the file is cut in; 0 for an empty file.
  static std::uint64_t rangeWindowSize(std::uint64_t fileSize, std::int64_t threads, WindowSizes sizes);
  static std::uint64_t rangeWindowSize(std::uint64_t fileSize, std::int64_t threads) {
    return rangeWindowSize(fileSize, threads, WindowSizes{});
  }
  // The size of the ranges the file is cut in: with more than one thread, a window is cut in
  // rangesPerWindow ranges, which the workers take in file order. The cost of a range follows the
  // number of its elements, not its bytes, and an export writes its quick batches (of small
  // fragment spectra) first: with one range per window the densest one parsed on alone long after
  // the others had ended.
  static std::uint64_t rangeSize(std::uint64_t fileSize, std::int64_t threads, WindowSizes sizes);
  // The order in which the workers take count ranges: every threads-th from the first, then every
  // threads-th from the second, and so on, so that the ranges parsed at once lie spread over the
  // whole file, as the mzML import's slices do. Parts of a file dense in small elements are bound
  // by creating their points files in the run's one folder, others by parsing and encoding points:
  // spread, the two overlap instead of following one another.
  static std::vector<std::size_t> rangeOrder(std::size_t count, std::int64_t threads);
  // The ranges of complete spectrum elements of the scanner's document, cut in windows of windowSize.
  static std::vector<ByteRange> spectrumRanges(const XMLImporter& scanner, std::uint64_t fileSize,
                                               std::uint64_t windowSize);

  // Links the run's spectra of entity (without subentities) whose key is the run in rising start
  // time ("startX2"): each one's formerSpectrum is the one before it. progress (may be null) gets
  // their number as its maximum and advances by 50 after every 50th. A failed fetch links nothing.
  // Call on the run's context queue.
  static void chainSpectra(Chromatogram& run, std::string_view entity, std::string_view key, ProgressManager* progress);

  // The number of ranges at most, and of ranges parsed at once; unset: the services' thread count.
  void setNumberOfThreads(std::optional<std::int64_t> threads) { threads_ = threads; }
  void setSizes(Sizes sizes) { sizes_ = sizes; }

  // Closes the progress window, then cancels the operation and its ranges.
  void cancel() override;

  const ManagedObjectID& chromatogramID() const { return chromatogramID_; }
  const std::filesystem::path& fileURL() const { return fileURL_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  std::int64_t numberOfImportedSpectra() const { return numberOfImportedSpectra_.load(); }
  std::int64_t numberOfImportedFragmentSpectra() const { return numberOfImportedFragmentSpectra_.load(); }
  // The ranges cut, once main() has found them.
  std::vector<ByteRange> ranges() const;

  // ImportedSpectrumCounter: counts up and sets the info text at every 100th of a kind.
  void countImportedSpectrum() override;
  void countImportedFragmentSpectrum() override;

protected:
  void main() override;

private:
  std::int64_t numberOfThreads() const;
  // Whether the bytes behind the ranges end the run's element and the document, and hold no start tag.
  bool fileEndsBehind(const XMLImporter& scanner, std::uint64_t tailStart, std::uint64_t fileSize) const;
  // In the operation's context: where the run's points files go, when its folder is known.
  void findAcquiredFolder();
  void importRange(ByteRange range);
  void addRangeError(const Error& error);
  void reportImported(std::int64_t spectra, std::int64_t fragmentSpectra);
  void chainImportedSpectra();
  Error importError(std::int64_t code, std::string message, const std::optional<Error>& reason) const;

  ProcessServices services_;
  ManagedObjectID chromatogramID_;
  std::filesystem::path fileURL_;
  std::unique_ptr<ManagedObjectContext> mainObjectContext_;  // on the store; null when the run's context reaches none
  std::shared_ptr<ProgressManager> progressManager_;
  SubOperationGroup rangeOperations_;
  std::optional<std::int64_t> threads_;
  Sizes sizes_;
  struct AcquiredFolder {
    std::string relative;
    std::filesystem::path absolute;
  };
  std::optional<AcquiredFolder> acquiredFolder_;  // set before the ranges start
  std::shared_ptr<AcquiredSpectrumFileBatch::Names> acquiredNames_ = std::make_shared<AcquiredSpectrumFileBatch::Names>();
  OperationQueue fileWriters_;  // the points files of all ranges, written off the parsing threads
  mutable std::mutex rangesMutex_;
  std::vector<ByteRange> ranges_;
  std::atomic<std::int64_t> numberOfImportedSpectra_{0};
  std::atomic<std::int64_t> numberOfImportedFragmentSpectra_{0};
};

}  // namespace tessivane
