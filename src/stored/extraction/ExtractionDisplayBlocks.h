// ExtractionDisplayBlocks - the blocks through which extracted chromatograms and summed spectra
// reach the display that asked for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tessivane {

// Receives a summed spectrum: its name, m/z values and intensities (called on the main queue).
using SpectrumDisplayBlock = std::function<void(const std::string& name, const std::vector<double>& mzValues,
                                                const std::vector<double>& intensities)>;

// Receives an extracted chromatogram: its name, times (ascending), intensities and the smallest
// time step to draw it with (its deltaXMin); called on the thread of the operation that extracted
// it, once for each part of the chromatogram that is ready.
using ChromatogramDisplayBlock = std::function<void(const std::string& name, const std::vector<double>& times,
                                                    const std::vector<double>& intensities, double deltaXMin)>;

}  // namespace tessivane
