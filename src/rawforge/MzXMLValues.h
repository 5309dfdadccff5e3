// MzXMLValues - how the mzXML readers read the values of a scan: its peaks (base64 text of
// big-endian m/z-intensity pairs of 32 or 64 bits, stored as they are or zlib-compressed), the pair
// check that keeps the real data points among them, and its retention time (an xs:duration).
// Callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "rawforge/MzMLDataArray.h"

namespace tessivane {

class XMLAttributes;

class MzXMLValues {
public:
  struct Points {
    std::vector<double> xValues;
    std::vector<double> yValues;
  };

  // The encoding a peaks element declares: "precision" over 63 gives 64-bit values, any other
  // value and none 32 bits; "compressionType" "zlib" gives zlib, "none" and none no compression,
  // any other value a compression that is refused.
  static MzMLArrayEncoding peaksEncoding(const XMLAttributes& attributes);

  // The accepted points of a peaks element's text. Errors: a compression that is refused, a zlib
  // stream that cannot be inflated.
  [[nodiscard]] static Expected<Points> decodePeaks(std::string_view base64Text, const MzMLArrayEncoding& encoding);

  // The positions, in values (m/z and intensity alternating), of the m/z values of the pairs that
  // are real data points: a pair is accepted when its intensity is not 0 and its m/z is not 0 and
  // greater than the last accepted m/z; a zero m/z (after the first pair) shifts the pairing by one
  // value. The one pair of a scan is accepted at m/z 0 too. With fewer than two values, none.
  static std::vector<std::size_t> realPositionIndicesOfCheckedDataPoints(const std::vector<double>& values);

  // The seconds of a "retentionTime" text: an xs:duration ("PT1M30S" is 90 s, days and hours
  // counted too); a text that is no valid duration is read by the leading number between "PT" and
  // its last character ("PT-1S" is -1 s), with a line in the log, and is NaN when no number
  // starts there; a text of fewer than four characters is 0.
  static double retentionTimeSeconds(std::string_view text);
  // The duration in seconds, or none when text is no valid xs:duration.
  static std::optional<double> durationSeconds(std::string_view text);
};

}  // namespace tessivane
