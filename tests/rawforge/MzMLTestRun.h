// MzMLTestRun - small mzML runs written by the tests, spectrum by spectrum, with the arrays the
// tests then expect in the store.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"

namespace tessivane::testing {

// Builds the text of a whole mzML run in memory from plain spectrum values. A test takes spectra
// from ms1 and ms2, changes what it needs in them and passes them to mzMLTestRun, which writes
// them one by one through mzMLTestSpectrum; that in turn packs the two arrays through
// mzMLTestArray. No state is kept between calls and the values are not checked on the way, so a
// spectrum goes into the text as the test left it.
struct MzMLTestPrecursor {
  double mz = 500.0;
  int charge = 2;
  // Both offsets are distances from mz, so the defaults describe a window from 499 to 501.
  double lowerOffset = 1.0;
  double upperOffset = 1.0;
  double intensity = 1000.0;
};

// The two arrays run in parallel: point i is mz[i] with intensity[i], and the array length written
// to the file is that of mz. Level and precursors are independent, so a test that changes one sets
// the other itself.
struct MzMLTestSpectrum {
  int level = 1;
  double time = 1.0;
  std::string timeUnit = "minute";
  std::vector<double> mz;
  std::vector<double> intensity;
  bool is64Bit = true;
  bool zlib = false;
  bool positive = true;
  std::vector<MzMLTestPrecursor> precursors;
};

// A profile spectrum: peaks of nine points 0.01 apart, with zeros between them.
inline MzMLTestSpectrum ms1(double time, double shift = 0) {
  MzMLTestSpectrum s;
  s.time = time;
  for (int peak = 0; peak < 6; ++peak) {
    for (int i = 0; i < 11; ++i) {
      s.mz.push_back(300.0 + 97.3 * peak + shift + 0.01 * i);
      // The time is part of the height so that spectra of different times differ in their points:
      // the first peak is 1001 high at time 1 and 1002 at time 2.
      const double height = 1000.0 + 250.0 * peak + time;
      // The middle point, i = 5, has the full height, and the points at i = 1 and 9 have 0.36 of
      // it. The two ends are set to 0 outright rather than left to rounding.
      s.intensity.push_back(i == 0 || i == 10 ? 0.0 : height * (1.0 - 0.04 * (i - 5) * (i - 5)));
    }
  }
  return s;
}

inline MzMLTestSpectrum ms2(double time, std::vector<MzMLTestPrecursor> precursors, bool is64Bit = false) {
  MzMLTestSpectrum s = ms1(time, 0.5);
  s.level = 2;
  s.is64Bit = is64Bit;
  s.precursors = std::move(precursors);
  return s;
}

inline std::string mzMLTestArray(const std::vector<double>& values, bool is64Bit, bool zlib, std::string_view kind) {
  Data bytes;
  for (double value : values) {
    if (is64Bit) {
      std::uint8_t raw[8];
      // The bytes keep the order of the machine, which on a little-endian one is the order mzML
      // prescribes.
      std::memcpy(raw, &value, 8);
      bytes.insert(bytes.end(), raw, raw + 8);
    } else {
      float single = static_cast<float>(value);
      std::uint8_t raw[4];
      std::memcpy(raw, &single, 4);
      bytes.insert(bytes.end(), raw, raw + 4);
    }
  }
  if (zlib) bytes = *deflateZlib(bytes);
  return fmt::format(
      "<binaryDataArray encodedLength=\"0\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:100052{}\" name=\"{}\" value=\"\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000574\" name=\"{}\" value=\"\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000514\" name=\"{}\" value=\"\"/>\n"
      "<binary>{}</binary>\n</binaryDataArray>\n",
      is64Bit ? 3 : 1, is64Bit ? "64-bit float" : "32-bit float", zlib ? "zlib compression" : "no compression", kind,
      encodeBase64(bytes, Base64Lines::crlfEvery76));
}

inline std::string mzMLTestSpectrum(const MzMLTestSpectrum& s, int index) {
  std::string precursors;
  for (const MzMLTestPrecursor& p : s.precursors) {
    // mz is written twice, as the target of the isolation window and as the selected ion, so the
    // two are the same in these runs.
    precursors += fmt::format(
        "<precursor>\n<isolationWindow>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000827\" name=\"isolation window target m/z\" value=\"{}\"/>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000828\" name=\"isolation window lower offset\" value=\"{}\"/>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000829\" name=\"isolation window upper offset\" value=\"{}\"/>\n"
        "</isolationWindow>\n<selectedIonList count=\"1\"><selectedIon>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000744\" name=\"selected ion m/z\" value=\"{}\"/>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000041\" name=\"charge state\" value=\"{}\"/>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000042\" name=\"peak intensity\" value=\"{}\"/>\n"
        "</selectedIon></selectedIonList>\n<activation>\n"
        "<cvParam cvRef=\"MS\" accession=\"MS:1000045\" name=\"collision energy\" value=\"35\"/>\n"
        "</activation>\n</precursor>\n",
        p.mz, p.lowerOffset, p.upperOffset, p.mz, p.charge, p.intensity);
  }
  // The userParam bears the name of the ms level term with the value 7, so a reader that goes by
  // the name alone may take that for the spectrum's level. The index counts from 0 and the scan id
  // from 1: the first spectrum is index 0, scan=1.
  return fmt::format(
      "<spectrum index=\"{0}\" id=\"scan={1}\" defaultArrayLength=\"{2}\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"{3}\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000128\" name=\"profile spectrum\" value=\"\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:100013{4}\" name=\"{5} scan\" value=\"\"/>\n"
      "<userParam name=\"ms level\" value=\"7\"/>\n"
      "<scanList count=\"1\"><scan>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" value=\"{6}\" unitCvRef=\"UO\" "
      "unitName=\"{7}\"/>\n"
      "<scanWindowList count=\"1\"><scanWindow>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000501\" name=\"scan window lower limit\" value=\"100\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000500\" name=\"scan window upper limit\" value=\"2000\"/>\n"
      "</scanWindow></scanWindowList></scan></scanList>\n"
      "{8}"
      "<binaryDataArrayList count=\"2\">\n{9}{10}</binaryDataArrayList>\n</spectrum>\n",
      index, index + 1, s.mz.size(), s.level, s.positive ? 0 : 1, s.positive ? "positive" : "negative", s.time,
      s.timeUnit, precursors.empty() ? "" : "<precursorList count=\"1\">\n" + precursors + "</precursorList>\n",
      mzMLTestArray(s.mz, s.is64Bit, s.zlib, "m/z array"),
      mzMLTestArray(s.intensity, s.is64Bit, s.zlib, "intensity array"));
}

inline std::string mzMLTestRun(const std::vector<MzMLTestSpectrum>& spectra) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\">\n"
      "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
      "<run id=\"test\">\n";
  text += fmt::format("<spectrumList count=\"{}\">\n", spectra.size());
  for (std::size_t i = 0; i < spectra.size(); ++i) text += mzMLTestSpectrum(spectra[i], static_cast<int>(i));
  // The index entry names no spectrum of the run and its offset 12 falls inside the XML
  // declaration, so the spectra are found by reading through the text, not by seeking.
  text += "</spectrumList>\n</run>\n</mzML>\n<indexList count=\"1\"><index name=\"spectrum\">"
          "<offset idRef=\"broken\">12</offset></index></indexList>\n</indexedmzML>\n";
  return text;
}

}  // namespace tessivane::testing
