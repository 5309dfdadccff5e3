// MZMLImportOperation - imports one mzML file as one chromatogram with its MS1 spectra, fragment
// spectra and precursor selections.
//
// First it samples up to 100 MS1 and 100 fragment spectra from the file, in chunks, for the m/z
// axis models of the two kinds of spectrum; then it creates the chromatogram, cuts the file into
// as many byte slices as the process has threads and imports the slices in parallel, each window
// after window, storing each window's spectra straight into the store once their data points
// files are durable. The file is mapped, never read whole; windows are views of the mapping.
//
// A spectrum belongs to the slice in which its "<spectrum " begins: a window ends before the first
// "<spectrum " at or after its end (looked for in blocks beyond it), and the next window starts 16
// bytes before that. Each slice takes the end time of its last spectrum from the start time of the
// spectrum that follows it in the file. Then the chromatogram is completed
// (ChromatogramImportCompletion): linked, given end times, null spectra when it has no MS1
// spectrum, its precursors consolidated, its separation characterised and its first map made. A run
// with fewer than two MS1 spectra is not imported.
//
// A failure or a cancellation leaves nothing: the writes are drained, the chromatogram and all its
// spectra and precursor selections are deleted from the store and its folder is removed. Malformed
// XML, arrays that cannot be decoded and data files that cannot be written fail the import with an
// error that says where. The sizes are injectable so that small files run through many windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rawforge/FormatImportOperation.h"

namespace tessivane {

class MappedFile;
class OperationQueue;
struct SpectrumSample;

class MZMLImportOperation final : public FormatImportOperation {
public:
  struct Sizes {
    std::uint64_t windowBytes = 50'000'000;
    std::uint64_t blockBytes = 2'000'000;
    std::uint64_t chunkBytes = 20'000'000;
    std::uint64_t endTimeBytes = 5'000;
    std::int64_t numberOfSpectraToRead = 100;
    // The number of slices; the process delegate's maximumNumberOfThreads when none.
    std::optional<std::int64_t> numberOfSlices{};
  };
  // 1.5 times the length of "</spectrum>", rounded down.
  static constexpr std::uint64_t windowBackStep = 16;

  MZMLImportOperation();
  ~MZMLImportOperation() override;

  void setSizes(Sizes sizes) { sizes_ = sizes; }

protected:
  void main() override;

private:
  struct SamplingResult;
  struct Slice;
  class Contexts;

  bool modelXAxisForMZMLChromatogramFromLocation();
  SamplingResult spectrumExtractionForXAxisModelling(std::uint64_t location, std::uint64_t length,
                                                     std::int64_t numberOfSpectraToRead);
  bool determineModel(std::shared_ptr<SpectrumModel>& model, std::vector<SpectrumSample>& samples);
  bool importMZMLChromatogramFromLocation();
  bool prepareChromatogram();
  void spectrumImport(Slice& slice);
  void endTimeStep(Slice& slice);
  void abort();
  void addImportError(Error error);
  void send(Value::Dictionary values);
  std::uint64_t fileLineAt(std::uint64_t offset) const;

  Sizes sizes_;
  std::unique_ptr<MappedFile> file_;
  std::unique_ptr<Contexts> contexts_;
  std::unique_ptr<OperationQueue> outputOperationQueue_;
  std::string spectrumFolder_;
};

}  // namespace tessivane
