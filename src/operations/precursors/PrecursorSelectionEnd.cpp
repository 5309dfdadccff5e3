// PrecursorSelectionEnd - the results file and the end report of the precursor selection simulations.
#include "operations/precursors/PrecursorSelectionEnd.h"

#include <fmt/format.h>

#include "foundations/ProcessReportSink.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "operations/precursors/PrecursorSelectionResultsFile.h"

namespace tessivane {

// Ends a simulation in separate steps: the results are written, with a failure both logged and
// returned, and the counts become a Report that the caller passes on. precursorSelectionEndReport
// only builds a value; the report sink is reached in reportOnMainQueue, inside the posted block.
Expected<void> savePrecursorSelectionResults(const std::filesystem::path& file,
                                             std::span<const SelectedPrecursor> precursors) {
  Expected<void> written = PrecursorSelectionResultsFile::write(file, precursors);
  if (!written)
    logError(operationsLogCategory,
             fmt::format("Could not save the selected precursors. Reason: {}", written.error().description()));
  return written;
}

Report precursorSelectionEndReport(bool interrupted, std::size_t spectraInvestigated, std::size_t precursorsSelected,
                                   std::chrono::nanoseconds calculationTime) {
  const double seconds = std::chrono::duration<double>(calculationTime).count();
  // Without spectra the division would put NaN or infinity into the text. 3 s over 1500 spectra
  // give 0.002, printed as 0.002000.
  const double average = spectraInvestigated == 0 ? 0.0 : seconds / static_cast<double>(spectraInvestigated);
  Report report;
  report.style = ReportStyle::informational;
  report.messageText = interrupted ? "Precursor selection interrupted." : "Precusor selection finished.";
  report.informativeText = fmt::format(
      "{} spectra investigated,\r{} precursors selected,\raverage calcuation time per spectrum: {:f} sec",
      spectraInvestigated, precursorsSelected, average);
  return report;
}

void reportOnMainQueue(Report report) {
  // The block owns the report, so nothing of the caller's has to outlive this call. The sink is
  // looked up when the block runs.
  MainQueue::shared().post([report = std::move(report)] { processReportSink().report(report); });
}

}  // namespace tessivane
