// MzXMLValues - the peaks, pairs and retention times of mzXML scans.
#include "rawforge/MzXMLValues.h"

#include <limits>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"

namespace tessivane {

// Reads the text and attributes of an mzXML scan into numbers, with no state between calls. The
// encoding made here, big-endian in each case, is what decodePeaks needs to turn the base64 text
// into one flat list of alternating m/z and intensity. realPositionIndicesOfCheckedDataPoints then
// names the positions worth keeping, and decodePeaks splits those pairs into two vectors of equal
// length. Retention times take a separate path: retentionTimeSeconds tries the strict
// durationSeconds first and falls back to a leading number.
MzMLArrayEncoding MzXMLValues::peaksEncoding(const XMLAttributes& attributes) {
  MzMLArrayEncoding encoding;
  encoding.bigEndian = true;
  if (std::optional<std::string_view> precision = attributes.find("precision"))
    encoding.is64Bit = leadingInteger(*precision) > 63;
  const std::string_view compression = attributes.find("compressionType").value_or("none");
  if (compression == "zlib") {
    encoding.compression = MzMLArrayEncoding::Compression::zlib;
  } else if (compression != "none" && !compression.empty()) {
    encoding.compression = MzMLArrayEncoding::Compression::unsupported;
    encoding.compressionName = std::string(compression);
  }
  return encoding;
}

Expected<MzXMLValues::Points> MzXMLValues::decodePeaks(std::string_view base64Text, const MzMLArrayEncoding& encoding) {
  Expected<std::vector<double>> values = MzMLDataArray::decode(base64Text, encoding);
  if (!values) return unexpected(values.error());
  Points points;
  const std::vector<std::size_t> accepted = realPositionIndicesOfCheckedDataPoints(*values);
  points.xValues.reserve(accepted.size());
  points.yValues.reserve(accepted.size());
  // Each position is that of an m/z value, odd or even, because a zero can shift the pairing. The
  // check accepts a position only when a value follows it, so position + 1 is in range.
  for (std::size_t position : accepted) {
    points.xValues.push_back((*values)[position]);
    points.yValues.push_back((*values)[position + 1]);
  }
  return points;
}

// For {100, 5, 0, 200, 7, 150, 3} position 0 is accepted, the zero at 2 moves the pairing on by
// one, 200 at 3 is accepted, and 150 at 5 is refused because it is below 200. The result is {0,
// 3}.
std::vector<std::size_t> MzXMLValues::realPositionIndicesOfCheckedDataPoints(const std::vector<double>& values) {
  std::vector<std::size_t> accepted;
  const std::size_t n = values.size();
  if (n < 2) return accepted;
  double reference = 0;
  // A zero m/z shifts the pairing, but a scan of one pair holds nothing to shift: a peak at m/z 0
  // is its one point.
  const bool onlyPair = n == 2;
  if ((values[0] != 0 || onlyPair) && values[1] != 0) {
    accepted.push_back(0);
    reference = values[0];
  }
  // The first two values count as a pair even when the first is zero, so {0, 5, 100, 8} gives {2}.
  // The bound i + 1 < n leaves out a last value without a partner.
  for (std::size_t i = 2; i + 1 < n;) {
    if (values[i] == 0) {
      ++i;
      continue;
    }
    // A refused pair leaves reference as it was, so later m/z values are still compared with the
    // last accepted one. A repeated m/z is refused too.
    if (values[i] > reference && values[i + 1] != 0) {
      accepted.push_back(i);
      reference = values[i];
    }
    i += 2;
  }
  return accepted;
}

// Adds up number and unit pairs: "P1DT2H" is 86400 + 7200 = 93600 seconds, and a leading minus
// negates the whole sum.
std::optional<double> MzXMLValues::durationSeconds(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  if (at >= text.size() || text[at] != 'P') return std::nullopt;
  ++at;
  double seconds = 0;
  bool inTime = false;
  bool anyPart = false;
  // Years and months have no fixed length in seconds and are refused.
  while (at < text.size()) {
    if (text[at] == 'T') {
      if (inTime) return std::nullopt;
      // The T decides what M means: "PT1M" is 60 seconds, while "P1M" is a month and ends in the
      // refusal below.
      inTime = true;
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    // A number needs at least one character and a unit after it, so "PT-1S" and "PT90" are both
    // refused here.
    if (end == at || end >= text.size()) return std::nullopt;
    Expected<double> number = parseDouble(text.substr(at, end - at));
    if (!number) return std::nullopt;
    const char unit = text[end];
    if (!inTime && unit == 'D') seconds += *number * 86400.0;
    else if (inTime && unit == 'H') seconds += *number * 3600.0;
    else if (inTime && unit == 'M') seconds += *number * 60.0;
    else if (inTime && unit == 'S') seconds += *number;
    else return std::nullopt;
    anyPart = true;
    at = end + 1;
  }
  // Refuses what the loop lets through without a complete part: "P", "PT", and "P1DT" with nothing
  // after its T.
  if (!anyPart || (inTime && text.back() == 'T')) return std::nullopt;
  return negative ? -seconds : seconds;
}

double MzXMLValues::retentionTimeSeconds(std::string_view text) {
  // From four characters on, text.size() - 3 below is at least 1, so the unsigned subtraction
  // cannot wrap.
  if (text.size() < 4) return 0;
  // Both ways of reading round to single precision before widening, so "PT0.1S" gives about
  // 0.10000000149 rather than the double nearest to 0.1.
  if (std::optional<double> seconds = durationSeconds(text)) return static_cast<float>(*seconds);
  // No number at all ("PTNaNS") is NaN, which the import refuses, rather than a time of 0.
  const std::optional<ScannedDouble> scanned = scanDouble(text.substr(2, text.size() - 3));
  if (!scanned) return std::numeric_limits<double>::quiet_NaN();
  const double leading = static_cast<float>(scanned->value);
  logWarning(
      rawforgeLogCategory,
      fmt::format("Warning. The retention time \"{}\" is no valid duration; it is read as {} seconds.", text, leading));
  return leading;
}

}  // namespace tessivane
