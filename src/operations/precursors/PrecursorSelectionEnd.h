// PrecursorSelectionEnd - how both precursor selection simulations end: the results file written
// (a failure logged and answered) and the report of the counts that the user is shown.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>

#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"
#include "operations/precursors/SelectedPrecursor.h"

namespace tessivane {

// Writes the results file; a failure is logged as "Could not save the selected precursors.
// Reason: ..." and answered, so that the caller keeps it among its errors.
[[nodiscard]] Expected<void> savePrecursorSelectionResults(const std::filesystem::path& file,
                                                           std::span<const SelectedPrecursor> precursors);

// The informational report of a finished (or interrupted) simulation: the spectra investigated,
// the precursors selected and the average calculation time per spectrum (0 without spectra).
Report precursorSelectionEndReport(bool interrupted, std::size_t spectraInvestigated, std::size_t precursorsSelected,
                                   std::chrono::nanoseconds calculationTime);

// Sends report to the process's report sink from the main queue.
void reportOnMainQueue(Report report);

}  // namespace tessivane
