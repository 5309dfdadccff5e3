// MzDataTestRun - small mzData runs written by the tests from the spectra of MzMLTestRun: arrays of
// 32 or 64 bits (MzMLTestSpectrum::is64Bit), little- or big-endian, times in seconds or minutes
// (MzMLTestSpectrum::timeUnit), the first precursor's m/z.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Base64.h"
#include "rawforge/MzMLTestRun.h"

namespace tessivane::testing {

// Each value is narrowed if needed, put in the wanted byte order and appended to one buffer, which
// is base64-encoded whole. The length attribute counts values, not bytes: two 32-bit values give
// length 2 from 8 bytes.
inline std::string mzDataTestArray(const std::vector<double>& values, bool is64Bit, bool bigEndian) {
  Data bytes;
  for (double value : values) {
    std::uint8_t raw[8];
    const std::size_t width = is64Bit ? 8 : 4;
    if (is64Bit) {
      std::memcpy(raw, &value, 8);
    } else {
      // Narrowing rounds, so a value such as 400.123456789 does not come back exactly from a
      // 32-bit array.
      const float single = static_cast<float>(value);
      std::memcpy(raw, &single, 4);
    }
    // The copy above is in the host's order, so this yields big-endian only on a little-endian
    // machine: 1.0f goes from 00 00 80 3f to 3f 80 00 00. Stopping at width keeps the four unset
    // bytes of raw out of a 32-bit value.
    if (bigEndian) std::reverse(raw, raw + width);
    bytes.insert(bytes.end(), raw, raw + width);
  }
  return fmt::format("<data precision=\"{}\" endian=\"{}\" length=\"{}\">{}</data>", is64Bit ? 64 : 32,
                     bigEndian ? "big" : "little", values.size(), encodeBase64(bytes, Base64Lines::crlfEvery76));
}

// bigEndian: which spectra (by index) write big-endian arrays.
inline std::string mzDataTestRun(const std::vector<MzMLTestSpectrum>& spectra,
                                 const std::function<bool(std::size_t)>& bigEndian = {}) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mzData version=\"1.05\">\n<description>\n<admin>\n"
      "<sourceFile><nameOfFile>C:\\runs\\raw-run.RAW</nameOfFile></sourceFile>\n</admin>\n</description>\n";
  text += fmt::format("<spectrumList count=\"{}\">\n", spectra.size());
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    const MzMLTestSpectrum& s = spectra[i];
    // The default function is empty and calling it would throw, so it is tested first; without
    // one, all arrays are little-endian.
    const bool big = bigEndian && bigEndian(i);
    // Ids count from 1. The time is written unconverted, and any unit other than "second" is
    // labelled as minutes.
    text += fmt::format(
        "<spectrum id=\"{}\">\n<spectrumDesc>\n<spectrumSettings>\n"
        "<spectrumInstrument msLevel=\"{}\" mzRangeStart=\"100\" mzRangeStop=\"2000\">\n"
        "<cvParam cvLabel=\"psi\" accession=\"PSI:1000037\" name=\"Polarity\" value=\"{}\"/>\n"
        "<cvParam cvLabel=\"psi\" name=\"{}\" value=\"{}\"/>\n"
        "</spectrumInstrument>\n</spectrumSettings>\n",
        i + 1, s.level, s.positive ? "Positive" : "Negative", s.timeUnit == "second" ? "TimeInSeconds" : "TimeInMinutes",
        s.time);
    // Further precursors are dropped, and spectrumRef names the first spectrum whatever its level.
    if (!s.precursors.empty())
      text += fmt::format(
          "<precursorList count=\"1\">\n<precursor msLevel=\"1\" spectrumRef=\"1\">\n<ionSelection>\n"
          "<cvParam cvLabel=\"psi\" accession=\"PSI:1000040\" name=\"MassToChargeRatio\" value=\"{}\"/>\n"
          "</ionSelection>\n<activation>\n"
          "<cvParam cvLabel=\"psi\" accession=\"PSI:1000045\" name=\"CollisionEnergy\" value=\"35\"/>\n"
          "</activation>\n</precursor>\n</precursorList>\n",
          s.precursors.front().mz);
    // Both arrays of a spectrum share its width and byte order, but each states its own length.
    text += "</spectrumDesc>\n<mzArrayBinary>" + mzDataTestArray(s.mz, s.is64Bit, big) +
            "</mzArrayBinary>\n<intenArrayBinary>" + mzDataTestArray(s.intensity, s.is64Bit, big) +
            "</intenArrayBinary>\n</spectrum>\n";
  }
  return text + "</spectrumList>\n</mzData>\n";
}

}  // namespace tessivane::testing
