// BenchRunImport - an mzML run imported into a benchmark's store, as the import service does it.
#pragma once

#include <filesystem>

#include "platform/store/ManagedObjectID.h"

namespace tessivane::bench {

class BenchProcessDelegate;

// Imports the mzML file in 8 slices into a new data folder of the delegate's library and answers
// the new chromatogram's ID; ends the benchmark when the import fails.
ManagedObjectID importBenchRun(BenchProcessDelegate& delegate, const std::filesystem::path& file);

}  // namespace tessivane::bench
