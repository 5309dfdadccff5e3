// Spectrum - an MS1 spectrum of a chromatogram with its acquisition time and its place in time order.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "stored/SpectrumSingle.h"

namespace tessivane {

class Spectrum : public SpectrumSingle {
public:
  struct Keys : SpectrumSingle::Keys {
    static constexpr std::string_view startX2 = "startX2";
    static constexpr std::string_view endX2 = "endX2";
    static constexpr std::string_view formerSpectrum = "formerSpectrum";
    static constexpr std::string_view nextSpectrum = "nextSpectrum";
  };
  using SpectrumSingle::SpectrumSingle;

  std::optional<double> startX2() const;
  void setStartX2(std::optional<double> value);
  std::optional<double> endX2() const;
  void setEndX2(std::optional<double> value);

  Spectrum* formerSpectrum() const;
  void setFormerSpectrum(Spectrum* value);
  Spectrum* nextSpectrum() const;
  void setNextSpectrum(Spectrum* value);
};

}  // namespace tessivane
