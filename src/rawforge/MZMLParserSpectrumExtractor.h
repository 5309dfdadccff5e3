// MZMLParserSpectrumExtractor - samples MS1 and fragment spectra, as in-memory arrays, from a chunk
// of an mzML file, for the m/z axis models that the import determines before it stores anything.
//
// One extractor reads one chunk: whole spectrum elements wrapped in an mzML root element. A spectrum
// is sampled while the quota of its kind ("ms level" 1 or 2) is open; the parse stops as soon as
// both kinds are closed. Nothing but the "ms level" parameter and the binary data arrays is read.
// One thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/xml/XMLParserHandler.h"
#include "rawforge/MzMLArrayReading.h"

namespace tessivane {

// One sampled spectrum: its m/z values (none when the spectrum had no m/z array) and intensities,
// cut to equal length, and the sum of all intensities decoded, taken before the cut.
struct SpectrumSample {
  std::optional<std::vector<double>> xValues;
  std::vector<double> yValues;
  double ySum = 0;
};

class MZMLParserSpectrumExtractor final : public XMLParserHandler {
public:
  std::int64_t numberOfSpectraToExtract = 0;
  std::int64_t numberOfFragmentSpectraToExtract = 0;
  bool readSpectra = false;
  bool readFragmentSpectra = false;

  std::vector<SpectrumSample>& extractedSpectra() { return extractedSpectra_; }
  std::vector<SpectrumSample>& extractedFragmentSpectra() { return extractedFragmentSpectra_; }

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  void takeIntensities(XMLParser& parser, std::vector<double> yValues);

  MzMLArrayReading arrays_;
  bool newSpectrum_ = false;
  bool newFragmentSpectrum_ = false;
  std::optional<std::vector<double>> xValues_;
  std::vector<SpectrumSample> extractedSpectra_;
  std::vector<SpectrumSample> extractedFragmentSpectra_;
};

}  // namespace tessivane
