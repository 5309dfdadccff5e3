// ChromatogramMzMLExport - writes a stored run to a file as an indexed mzML document, streamed:
// the fixed part of the document is built and serialised once, the spectrum elements are built in
// batches by several background operations side by side and handed to a serial writer in list
// order (the file is the same whatever the number of workers), the byte offset of each element is
// counted as its text is handed over, and the index list, its offset and the file checksum
// (SHA-1 of the bytes from the start of the file to the end of the fileChecksum start tag, taken
// as they are written) close the file on the main queue.
//
// The spectrum list holds the run's MS1 spectra and fragment spectra (or only the fragment spectra
// without peptide identifications) in ascending start time, an MS1 spectrum before a fragment
// spectrum of the same start time; a fragment spectrum's precursors name the last MS1 spectrum at
// or before its start time (none when there is none). The total ion current chromatogram lists the
// MS1 spectra in the same order.
//
// Call on the main thread with a run of the main context. Sudden and automatic termination stay
// disabled (the services' delegate's activity counter) from the queuing of the background work until
// the file is closed. The completion is called exactly once: on the calling thread when the file
// cannot be prepared, else on the main queue. A failure after the file was opened (a write that
// fails, a spectrum deleted meanwhile) removes the partial file and reports the error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "exchange/ErrorCodes.h"
#include "foundations/protocols/ProgressUpdater.h"
#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ProcessServices;

// (success, error, MS1 spectra written, fragment spectra written); (false, error, 0, 0) on failure.
using MzMLExportCompletion =
    std::function<void(bool success, std::optional<Error> error, std::int64_t spectra, std::int64_t fragmentSpectra)>;

// The memory the export holds is bounded by the texts in flight: those being built (one batch a
// worker), those built ahead of an earlier batch (aheadByteCapacity) and those waiting at the writer
// (writerByteCapacity); the texts once written lend their storage to the next batches.
struct MzMLExportOptions {
  std::size_t batchSize = 50;                       // spectra fetched and built at a time, a fifth of them MS1 at most
  std::size_t workerCount = 0;                      // threads building batches; 0: one a processor, at most 8
  std::size_t writerByteCapacity = 8 * 1024 * 1024;  // bytes waiting at the writer before the worker waits
  std::size_t aheadByteCapacity = 16 * 1024 * 1024;  // bytes of batches built ahead before workers wait
};

struct MzMLExportErrors {
  static constexpr std::int64_t fileNotRemovedCode = ExchangeErrorCodes::code("mzMLFileNotRemoved");
  static constexpr std::int64_t fileNotWrittenCode = ExchangeErrorCodes::code("mzMLFileNotWritten");
};

// The workers run on the services' default queue; the file's source location is the folder of the
// services' store. With an empty file path nothing happens and the completion is not called. onlyUnassignedFragmentSpectra
// absent counts as false. The progress updater hears the maximum (the number of spectra), then
// every 30 spectra the increments of the bar and the counters with the info "%li spectra exported"
// (or "%li spectra, %li fragment spectra exported" once a fragment spectrum was written).
void saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
    const ProcessServices& services, Chromatogram& chromatogram, const std::filesystem::path& file, std::optional<bool> onlyUnassignedFragmentSpectra,
    ProgressUpdater progressUpdater, MzMLExportCompletion completion, MzMLExportOptions options = {});

}  // namespace tessivane
