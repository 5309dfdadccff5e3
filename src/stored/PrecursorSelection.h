// PrecursorSelection - one precursor isolation of a chromatogram with the fragment spectra recorded from it.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class FragmentSpectrum;

class PrecursorSelection : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view mz = "mz";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view intensity = "intensity";
    static constexpr std::string_view selectionLowerOffset = "selectionLowerOffset";
    static constexpr std::string_view selectionUpperOffset = "selectionUpperOffset";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view fragmentSpectra = "fragmentSpectra";
    static constexpr std::string_view chromatogramSpectra = "chromatogramSpectra";
  };
  using StoredObject::StoredObject;

  std::optional<double> mz() const;
  void setMz(std::optional<double> value);
  std::optional<std::int32_t> charge() const;
  void setCharge(std::optional<std::int32_t> value);
  std::optional<double> intensity() const;
  void setIntensity(std::optional<double> value);
  std::optional<double> selectionLowerOffset() const;
  void setSelectionLowerOffset(std::optional<double> value);
  std::optional<double> selectionUpperOffset() const;
  void setSelectionUpperOffset(std::optional<double> value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  std::vector<FragmentSpectrum*> fragmentSpectra() const;
  RelationshipSet mutableFragmentSpectra();
  std::vector<ChromatogramSpectrum*> chromatogramSpectra() const;
  RelationshipSet mutableChromatogramSpectra();
};

}  // namespace tessivane
