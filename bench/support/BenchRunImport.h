// BenchRunImport - a run imported into a benchmark's store, as the import service does it.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/store/ManagedObjectID.h"

namespace tessivane::bench {

class BenchProcessDelegate;

// Imports the mzML, mzXML or mzData file in 8 slices into a new data folder of the delegate's
// library, with the type and the centroided flags the file analysis proposes and, for centroided
// spectra, the model of the shipped description the import window proposes, and answers the new
// chromatogram's ID; ends the benchmark when the import fails.
ManagedObjectID importBenchRun(BenchProcessDelegate& delegate, const std::filesystem::path& file);

// The run named by TESSIVANE_BENCH_MZML (an mzML file, or an mzXML or mzData one), when it names
// a regular file.
std::optional<std::filesystem::path> benchMzMLInput();
inline constexpr const char* missingBenchMzMLInput =
    "set TESSIVANE_BENCH_MZML to an mzML file (see bench/rawforge/xml-import-bench.sh)";

// importBenchRun once per process: every later call answers the first call's run.
const ManagedObjectID& importedBenchRunOnce(BenchProcessDelegate& delegate, const std::filesystem::path& file);

}  // namespace tessivane::bench
