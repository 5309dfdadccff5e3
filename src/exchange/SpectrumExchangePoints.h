// SpectrumExchangePoints - the data points of a spectrum as both exchange formats carry them, and
// the storing of points read from a document into a new data folder of the data library.
//
// Decoded points: 16 bytes per point, the m/z (or time) as an IEEE 754 double followed by the
// intensity as a double, both little-endian, in the order of the data points file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class SpectrumSingle;

Data encodedExchangePoints(std::span<const XYPoint> points);
// Whole 16-byte points only; a shorter rest is dropped.
std::vector<XYPoint> decodedExchangePoints(std::span<const std::uint8_t> bytes);
// The same points with their x and y values apart, as the spectra's writers take them, decoded in
// one pass.
XYValues decodedExchangePointValues(std::span<const std::uint8_t> bytes);

// Where the points of a spectrum read from a document go: a new folder named by baseName in the
// library's spectra folder (a ".chromSpecData" folder for a chromatogram trace, else ".specData";
// "-n" is added when the name is taken), and in it the file named by baseName.
struct NewSpectrumDataPath {
  std::string folder;  // library-relative, with its leading "/"
  std::string file;    // folder + "/" + baseName
};

// Makes the folder in the data library of the program whose store holds spectrum (the services lent
// to that store). Errors: no data library there, a folder that cannot be made.
[[nodiscard]] Expected<NewSpectrumDataPath> makeNewSpectrumDataPath(const SpectrumSingle& spectrum,
                                                                    std::string_view baseName);

// Writes the points into path.file (SpectrumSingle's writers: the summary attributes, the model's
// x axis when it has none, dataFileRelativePath). No points is an error. When the write fails the
// spectrum is left without a data file path and the new folder is removed, with whatever is in it.
[[nodiscard]] Expected<void> storePointsAtNewSpectrumDataPath(SpectrumSingle& spectrum, const NewSpectrumDataPath& path,
                                                              std::span<const double> xValues,
                                                              std::span<const double> yValues);

}  // namespace tessivane
