// SlicedFormatImportOperation - the import of one file of an XML format (mzML, mzXML, mzData) as
// one chromatogram with its MS1 spectra, fragment spectra and precursor selections, in the steps
// that the three formats share. Each format derives from it and says only how it differs: its
// texts, where a spectrum starts, how it samples and reads spectra, and how its slices end.
//
// First it samples up to numberOfSpectraToRead MS1 and fragment spectra from the file, in chunks, on
// a sub-operation (whose wait a format may bound in time: a late sampling is cancelled and the
// models are determined from no samples), for the m/z axis models of the two kinds of spectrum;
// then it creates the chromatogram, cuts the file into byte slices (one per thread, or fewer for a
// format that gives each slice a least share of the file) and imports the slices in parallel, each
// window after window, storing each window's spectra straight into the store once their data
// points files are durable. The file is mapped, never read whole; windows are views of the
// mapping.
//
// A spectrum belongs to the slice in which its start tag begins: a window ends before the first
// spectrum start tag that opens a window at or after its end (looked for in blocks beyond it), and
// the next window starts the format's back step before that. Each slice takes the end time of its
// last spectrum from the start time of the spectrum that follows it in the file. Then the
// chromatogram is completed (ChromatogramImportCompletion) in the format's steps.
//
// A failure or a cancellation leaves nothing: the writes are drained, the chromatogram and all its
// spectra and precursor selections are deleted from the store and its folder is removed. Malformed
// XML, arrays that cannot be decoded and data files that cannot be written fail the import with an
// error that says where. The sizes are injectable so that small files run through many windows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/ImportMark.h"
#include "rawforge/ChromatogramImportCompletion.h"
#include "rawforge/ErrorCodes.h"
#include "rawforge/FormatImportOperation.h"
#include "rawforge/SpectrumSampleExtractor.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MappedFile;
class OperationQueue;

// The texts of a format's errors outside the completion.
struct FormatImportMessages {
  std::string notAnalyzed;             // massValuesNotAnalyzed
  std::string notPrepared;             // notSavedWhilePreparing
  std::string noSpectrumFolder;        // spectrumFolderNotMade
  std::string notSavedWhileImporting;  // notSavedWhileImportingSpectra, a window
  std::string notSavedAtSliceEnd;      // notSavedWhileImportingSpectra, the end of a slice
  std::string modelNotDetermined;      // massModelNotDetermined
  std::string notImported;             // runNotImported
};

class SlicedFormatImportOperation : public FormatImportOperation {
public:
  static constexpr std::int64_t massValuesNotAnalyzedCode = RawforgeErrorCodes::code("massValuesNotAnalyzed");
  static constexpr std::int64_t notSavedWhilePreparingCode = RawforgeErrorCodes::code("notSavedWhilePreparing");
  static constexpr std::int64_t spectrumFolderNotMadeCode = RawforgeErrorCodes::code("spectrumFolderNotMade");
  static constexpr std::int64_t notSavedWhileImportingSpectraCode =
      RawforgeErrorCodes::code("notSavedWhileImportingSpectra");
  static constexpr std::int64_t massModelNotDeterminedCode = RawforgeErrorCodes::code("massModelNotDetermined");
  static constexpr std::int64_t runNotImportedCode = RawforgeErrorCodes::code("runNotImported");

  struct Sizes {
    std::uint64_t windowBytes = 50'000'000;
    std::uint64_t blockBytes = 2'000'000;
    std::uint64_t chunkBytes = 20'000'000;
    // What is read after a slice for the end time of its last spectrum; the format's own when none.
    std::optional<std::uint64_t> endTimeBytes{};
    std::int64_t numberOfSpectraToRead = 100;
    // The number of slices; the process delegate's maximumNumberOfThreads when none (a format with
    // a least share of the file per slice makes fewer for a small file).
    std::optional<std::int64_t> numberOfSlices{};
    // The longest wait for the sampling; the format's own when none.
    std::optional<std::chrono::milliseconds> samplingTimeLimit{};
  };

  // What sets a format apart.
  struct Format {
    std::string_view rootElement;    // "mzML"
    std::string_view spectrumStart;  // "<spectrum "
    std::string_view spectrumEnd;    // "</spectrum>"
    // The start tag of a chromatogram element, where the format has them: a file of those alone
    // is told apart from one of nothing.
    std::string_view chromatogramStart{};
    // The next window starts this many bytes before the position a window reached.
    std::uint64_t windowBackStep = 16;
    std::uint64_t endTimeBytes = 5'000;
    // The least share of the file per slice; 0: one slice per thread.
    std::uint64_t leastSliceBytes = 0;
    // The objects of a window stay in the slice context until the slice ends.
    bool keepsWindowObjects = false;
    // Malformed XML in a sampled piece fails the import (else the slices meet and report it).
    bool samplingReportsMalformedXML = true;
    // Every chunk may take the whole quota of each kind, not only what is still missing.
    bool fullQuotaPerChunk = false;
    std::optional<std::chrono::milliseconds> samplingTimeLimit{};
    FormatImportMessages messages;
    ChromatogramImportMessages completionMessages;
    ChromatogramImportSteps completionSteps;
  };

  ~SlicedFormatImportOperation() override;

  void setSizes(Sizes sizes) { sizes_ = sizes; }
  const Sizes& sizes() const { return sizes_; }

  // The number of slices of a file of fileBytes with threads threads, when each slice should cover
  // at least leastSliceBytes (0: no least share).
  static std::int64_t numberOfSlices(std::uint64_t fileBytes, std::int64_t threads, std::uint64_t leastSliceBytes);

protected:
  struct SamplingResult {
    std::vector<SpectrumSample> spectra;
    std::vector<SpectrumSample> fragmentSpectra;
  };

  explicit SlicedFormatImportOperation(Format format);

  void main() override;

  // ---- what each format says
  // Where in a chunk the piece to sample starts (at a spectrum start tag), or none when the chunk
  // yields nothing.
  virtual std::optional<std::size_t> samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                        bool fragmentSpectraComplete) = 0;
  virtual std::unique_ptr<SpectrumSampleExtractor> makeSampleExtractor() const = 0;
  virtual std::unique_ptr<SpectrumWindowImporter> makeWindowImporter(SpectrumWindowImporter::Slice slice) const = 0;
  // Whether the spectrum start tag at the start of text (which runs to the end of the file) opens
  // a window.
  virtual bool opensWindow(std::string_view /*text*/) const { return true; }
  // Why a file whose root element's start tag (from "<" up to its ">") is rootTag is not read;
  // none when it is.
  virtual std::optional<Error> refusalOfRootTag(std::string_view /*rootTag*/) const { return std::nullopt; }
  // The start time (minutes) of the first stored spectrum in text, the text after a slice.
  virtual std::optional<float> nextSpectrumStartTime(std::string_view text) const = 0;
  // After the sampling, before the models are determined.
  virtual void samplesTaken(const SamplingResult& /*samples*/) {}
  // Before the chromatogram is completed: the format may change the steps.
  virtual void willComplete(ChromatogramImportSteps& /*steps*/) {}

  const MappedFile& file() const { return *file_; }
  void send(Value::Dictionary values);
  void addImportError(Error error);
  Error formatError(std::int64_t code, std::string_view message) const;
  Error formatError(const Error& underlying, std::int64_t code, std::string_view message) const;

private:
  struct Slice;
  class Contexts;

  bool markRunAsImporting();
  bool modelXAxisFromLocation();
  SamplingResult sampleSpectra();
  SamplingResult spectrumExtractionForXAxisModelling(std::uint64_t location, std::uint64_t length,
                                                     std::int64_t numberOfSpectraToRead, const Operation& sampling);
  bool determineModel(std::shared_ptr<SpectrumModel>& model, std::vector<SpectrumSample>& samples, bool centroided);
  bool importChromatogramFromLocation();
  bool prepareChromatogram();
  void spectrumImport(Slice& slice);
  std::optional<std::uint64_t> nextWindowStart(std::uint64_t from, std::uint64_t searchFrom) const;
  std::optional<std::size_t> firstWindowStart(std::string_view text, std::uint64_t textLocation) const;
  void endTimeStep(Slice& slice, bool lastSpectrumHasEnded);
  void abort();
  std::uint64_t fileLineAt(std::uint64_t offset) const;
  std::optional<Error> refusalOfFile() const;
  Error noSpectrumReason() const;
  std::optional<std::string> spectraLeftOutText() const;
  std::optional<Error> spectraLeftOutReason() const;
  std::optional<std::size_t> firstSpectrumStart(std::string_view text) const;

  Format format_;
  Sizes sizes_;
  // Those lent to the store of serviceContext(), taken when the run begins.
  std::optional<ProcessServices> services_;
  std::unique_ptr<MappedFile> file_;
  // The code page the file declares, which its windows are read in.
  std::optional<std::string> documentEncoding_;
  std::unique_ptr<Contexts> contexts_;
  std::unique_ptr<OperationQueue> outputOperationQueue_;
  std::string spectrumFolder_;
  bool holdsNoSpectrum_ = false;
  std::atomic<std::int64_t> spectraWithPoints_{0};
  std::atomic<std::int64_t> spectraWithoutPoints_{0};
  std::atomic<std::int64_t> spectraAboveLevelTwo_{0};
  std::atomic<std::int64_t> spectraWithoutLevel_{0};
  std::atomic<std::int64_t> spectraOfUnknownTime_{0};
  std::optional<ImportMark> importMark_;
};

}  // namespace tessivane
