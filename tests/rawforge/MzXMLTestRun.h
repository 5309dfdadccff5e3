// MzXMLTestRun - small mzXML runs written by the tests from the spectra of MzMLTestRun: scans
// written one after another, or with the fragment scans inside the MS1 scan before them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"
#include "rawforge/MzMLTestRun.h"

namespace tessivane::testing {

// Writes the spectra of the mzML tests as mzXML text, with the same data in either layout.
// mzXMLTestScanStart writes a scan up to and including its peaks but leaves the element open, so
// its caller has to add the closing tag. mzXMLTestRun does so at once for flat scans; in the
// nested layout a level 1 scan stays open until the next one or the end of the run, and the scans
// between lie inside it.
enum class MzXMLLayout { flat, nested };

// Big-endian m/z-intensity pairs.
inline std::string mzXMLTestPeaks(const MzMLTestSpectrum& s) {
  Data bytes;
  // Shifting out the highest byte first gives network order on any machine: 1.0 in single
  // precision, 0x3F800000, becomes 3F 80 00 00.
  auto append = [&](double value) {
    if (s.is64Bit) {
      std::uint64_t bits;
      std::memcpy(&bits, &value, 8);
      for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    } else {
      const float single = static_cast<float>(value);
      std::uint32_t bits;
      std::memcpy(&bits, &single, 4);
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
  };
  // The loop runs over mz, so intensity must hold at least as many values.
  for (std::size_t i = 0; i < s.mz.size(); ++i) {
    append(s.mz[i]);
    append(s.intensity[i]);
  }
  if (s.zlib) bytes = *deflateZlib(bytes);
  return fmt::format("<peaks precision=\"{}\" byteOrder=\"network\" pairOrder=\"m/z-int\"{}>{}</peaks>\n",
                     s.is64Bit ? 64 : 32, s.zlib ? " compressionType=\"zlib\"" : "",
                     encodeBase64(bytes, Base64Lines::crlfEvery76));
}

inline std::string mzXMLTestScanStart(const MzMLTestSpectrum& s, int number) {
  // Any unit other than "second" counts as minutes: 1.5 is written as PT90S.
  const double seconds = s.timeUnit == "second" ? s.time : s.time * 60.0;
  std::string text = fmt::format(
      "<scan num=\"{}\"\n      msLevel=\"{}\"\n      peaksCount=\"{}\"\n      polarity=\"{}\"\n"
      "      retentionTime=\"PT{}S\">\n",
      number, s.level, s.mz.size(), s.positive ? "+" : "-", seconds);
  // The window is given by its full width, so offsets of 1 and 1 read the same as 0.5 and 1.5, and
  // the charge is not written.
  for (const MzMLTestPrecursor& p : s.precursors)
    text += fmt::format("<precursorMz precursorIntensity=\"{}\" windowWideness=\"{}\">{}</precursorMz>\n", p.intensity,
                        p.lowerOffset + p.upperOffset, p.mz);
  return text + mzXMLTestPeaks(s);
}

inline std::string mzXMLTestRun(const std::vector<MzMLTestSpectrum>& spectra, MzXMLLayout layout = MzXMLLayout::flat,
                                std::string_view manufacturer = "MS-Vendor") {
  std::string text = fmt::format(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_2.1\">\n"
      "<msRun scanCount=\"{}\">\n<msInstrument>\n"
      "<msManufacturer category=\"msManufacturer\" value=\"{}\"/>\n</msInstrument>\n",
      spectra.size(), manufacturer);
  bool ms1Open = false;
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    const MzMLTestSpectrum& s = spectra[i];
    // For the levels 1, 2, 2, 1 this closes the first scan just before the fourth starts; the
    // fourth is closed after the loop.
    if (layout == MzXMLLayout::nested && s.level == 1 && ms1Open) text += "</scan>\n";
    text += mzXMLTestScanStart(s, static_cast<int>(i) + 1);
    if (layout == MzXMLLayout::nested && s.level == 1) ms1Open = true;
    else text += "</scan>\n";
  }
  if (ms1Open) text += "</scan>\n";
  text += "</msRun>\n<indexOffset>0</indexOffset>\n</mzXML>\n";
  return text;
}

}  // namespace tessivane::testing
