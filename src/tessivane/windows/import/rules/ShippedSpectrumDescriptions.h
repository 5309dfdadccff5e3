// ShippedSpectrumDescriptions - the names of the spectrum description files that come with the
// program: the standard model on the standard 0.01 grid, and the same peak shape on the grid that
// keeps centroids where they were measured, which the MS data import window proposes for files of
// centroided spectra.
#pragma once

#include <string_view>

namespace tessivane {

struct ShippedSpectrumDescriptions {
  static constexpr std::string_view extension = ".dataModel";
  static constexpr std::string_view standardName = "Standard spectrum model";
  static constexpr std::string_view centroidedName = "Centroided spectrum model";
};

}  // namespace tessivane
