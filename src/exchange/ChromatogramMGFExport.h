// ChromatogramMGFExport - writes the fragment spectra of a stored run as a Mascot generic format
// (MGF) peak list, the input of an MS/MS database search: one ion block per fragment spectrum with
// its precursor's m/z and intensity, its retention time and its centroided peaks. Profile spectra
// are centroided on the way with the fragment threshold of the user defaults
// ("centroidedPeakIntensityThresholdForMSMS").
//
// The fragment spectra are listed in ascending start time (object ID on ties), so that a spectrum
// keeps its TITLE number ("Fragment Spectrum <n>", n its list position from 1) from one export of
// the run to the next. The list is cut into slices of max(20, ceil(n / threads)) that run in
// parallel on the services' default operation queue, each in a private context of its
// own with its centroiding scratch allocated once; a slice reads its spectra in chunks of 500 and
// hands each chunk's text to one serial writer of the export's own, so blocks never interleave
// (chunks of different slices reach the file in the order they are finished). Lines end with a line feed.
//
// A spectrum without a precursor selection, or with several, is left out (the ion block needs the
// one precursor) and counted. A spectrum whose centroiding fails is left out too, logged and kept
// among the errors (code 104). A spectrum without peaks gives no block. Later TITLE numbers stay.
//
// Call on the main thread with a run of the main context. Sudden and automatic termination stay
// disabled (the services' delegate's activity counter) from the queuing of the slices until the
// completion, which runs once on the main queue: the file is closed, the progress updater hears
// empty values (the end), and one report goes to the services' report sink with the
// number of blocks written, the spectra left out and the errors (code 98 wrapping them). A write
// that fails after the file was opened stops the writing, removes the partial file and is
// reported as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "foundations/protocols/ProgressUpdater.h"
#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ProcessServices;

struct MGFExportErrors {
  static constexpr std::int64_t noFileLocationCode = ExchangeErrorCodes::code("mgfNoFileLocation");
  static constexpr std::int64_t fileNotCreatedCode = ExchangeErrorCodes::code("mgfFileNotCreated");
  static constexpr std::int64_t fileNotWrittenCode = ExchangeErrorCodes::code("mgfFileNotWritten");
  static constexpr std::int64_t exportFailedCode = ExchangeErrorCodes::code("mgfExportFailed");
  static constexpr std::int64_t centroidingFailedCode = ExchangeErrorCodes::code("spectrumNotCentroided");
};

// What an export that was started came to.
struct MGFExportResult {
  bool success = false;                  // false: the file could not be written and was removed
  std::int64_t spectrumCount = 0;        // fragment spectra in the list
  std::int64_t ionBlocksWritten = 0;
  std::int64_t spectraLeftOut = 0;       // without exactly one precursor selection (or deleted meanwhile)
  std::vector<Error> errors;             // of slices and of centroiding
  std::optional<Error> error;            // the one error presented (code 98), absent without errors
};

using MGFExportCompletion = std::function<void(const MGFExportResult&)>;

struct MGFExportOptions {
  std::size_t smallestSliceSize = 20;
  std::size_t chunkSize = 500;                        // spectra fetched, and text handed over, at a time
  std::size_t writerByteCapacity = 64 * 1024 * 1024;  // bytes waiting at the writer before a slice waits
};

// The slice size for count spectra on threads threads: the greater of the smallest slice size and
// ceil(count / threads).
std::size_t mgfSliceSize(std::size_t count, std::int64_t threads, std::size_t smallestSliceSize = 20);

// Starts the export with the program's services: its queue for the slices, its report sink for the
// report and its delegate's activity counter. An error, with nothing started, when file is empty (22), cannot be created
// (23) or cannot be opened for writing (24); an existing longer file is cut to what is written.
[[nodiscard]] Expected<void> exportFragmentListForMascotSearchToURLWithProgressUpdater(
    const ProcessServices& services, Chromatogram& chromatogram, const std::filesystem::path& file, ProgressUpdater progressUpdater,
    MGFExportCompletion completion = {}, MGFExportOptions options = {});

}  // namespace tessivane
