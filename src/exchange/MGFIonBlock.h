// MGFIonBlock - the text of one ion block of a Mascot generic format peak list:
//
//   BEGIN IONS
//   TITLE=Fragment Spectrum <number>
//   PEPMASS=<m/z, 5 decimals>[<tab><intensity, 0 decimals>]   (m/z known and not 0; intensity likewise)
//   RTINSECONDS=<time in minutes x 60, 0 decimals>               (time known and not 0)
//   <m/z, 5 decimals><tab><intensity, 0 decimals>               (one line per peak, in order)
//   END IONS
//   <empty line>
//
// Every line ends with a line feed. Numbers are printed as printf's fixed-point patterns do (ties to
// even at 0 decimals). Pure; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "numerics/XYPoint.h"

namespace tessivane {

struct MGFIonBlock {
  std::int64_t titleNumber = 0;
  std::optional<double> precursorMz;
  std::optional<double> precursorIntensity;
  std::optional<double> timeInMinutes;
  std::span<const XYPoint> peaks;

  // Appends the block to text.
  void appendTo(std::string& text) const;
};

}  // namespace tessivane
