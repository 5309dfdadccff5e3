// ImportChangesNote - what the MS data import window tells of a file, before the import, that the
// import will store otherwise than the file has it: how each kind of spectrum goes onto the m/z
// grid of its model (profile spectra resampled onto a grid fitted to their spacing, centroids onto
// the grid of the row's spectrum description, kept within 1 ppm or moved by up to so much), the
// spectra of MS level 3 or more that are left out, and retention times the file gives as unknown.
//
// The note has a short form for the table's cell and a long one, a sentence a line, for its tool tip.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

class SpectrumModel;

class ImportChangesNote {
public:
  // What the row's spectrum description file does to centroids: the largest move of a centroid,
  // in ppm of its m/z, on the grid of each of its models; none for a model the file lacks.
  struct Description {
    std::string name;
    std::optional<double> msLargestMovePPM;
    std::optional<double> fragmentLargestMovePPM;
  };

  // The largest move, in ppm of its m/z, of a centroid stored on the model's grid between m/z 100
  // and 2000: half the grid's spacing, or within 1 ppm where the grid keeps centroids apart by
  // moves that small; a model without a grid has the standard one.
  static double largestCentroidMovePPM(const SpectrumModel& model);
  static constexpr double keptWithinPPM = 1.0;

  std::string shortText;
  std::string longText;

  static ImportChangesNote ofRow(const Value::Dictionary& row, const std::optional<Description>& description);
};

}  // namespace tessivane
