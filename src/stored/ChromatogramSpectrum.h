// ChromatogramSpectrum - a chromatogram trace stored as a spectrum over time.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stored/Spectrum.h"

namespace tessivane {

class MolecularMarker;
class PrecursorSelection;

class ChromatogramSpectrum : public Spectrum {
public:
  struct Keys : Spectrum::Keys {
    static constexpr std::string_view selectionInfo = "selectionInfo";
    static constexpr std::string_view isFragmentChromatogram = "isFragmentChromatogram";
    static constexpr std::string_view deltaXMin = "deltaXMin";
    static constexpr std::string_view molecularMarker = "molecularMarker";
    static constexpr std::string_view precursorSelection = "precursorSelection";
  };
  using Spectrum::Spectrum;

  std::optional<std::string> selectionInfo() const;
  void setSelectionInfo(std::optional<std::string> value);
  std::optional<bool> isFragmentChromatogram() const;
  void setIsFragmentChromatogram(std::optional<bool> value);
  std::optional<double> deltaXMin() const;
  void setDeltaXMin(std::optional<double> value);

  MolecularMarker* molecularMarker() const;
  void setMolecularMarker(MolecularMarker* value);
  PrecursorSelection* precursorSelection() const;
  void setPrecursorSelection(PrecursorSelection* value);
};

}  // namespace tessivane
