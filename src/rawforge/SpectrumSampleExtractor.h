// SpectrumSampleExtractor - what the spectrum samplers of the XML formats share: a reader of one
// chunk of a file that takes up to a quota of MS1 and of fragment spectra, as in-memory arrays, for
// the m/z axis models that an import determines before it stores anything. The parse stops as soon
// as both kinds are closed. One thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

// One sampled spectrum: its m/z values (none when the spectrum had no m/z array) and intensities,
// cut to equal length, and the sum of its intensities.
struct SpectrumSample {
  std::optional<std::vector<double>> xValues;
  std::vector<double> yValues;
  double ySum = 0;
};

class SpectrumSampleExtractor : public XMLParserHandler {
public:
  std::int64_t numberOfSpectraToExtract = 0;
  std::int64_t numberOfFragmentSpectraToExtract = 0;
  bool readSpectra = false;
  bool readFragmentSpectra = false;

  std::vector<SpectrumSample>& extractedSpectra() { return extractedSpectra_; }
  std::vector<SpectrumSample>& extractedFragmentSpectra() { return extractedFragmentSpectra_; }

protected:
  bool spectraOpen() const {
    return readSpectra && static_cast<std::int64_t>(extractedSpectra_.size()) < numberOfSpectraToExtract;
  }
  bool fragmentSpectraOpen() const {
    return readFragmentSpectra &&
           static_cast<std::int64_t>(extractedFragmentSpectra_.size()) < numberOfFragmentSpectraToExtract;
  }
  // At the end of a spectrum: a kind whose quota is full closes; with both closed the parse stops.
  void closeFilledKinds(XMLParser& parser);
  // Adds a sample of the arrays of a spectrum (the m/z values none when it had no m/z array): the
  // sum of all intensities, then both arrays cut to the shorter one, with a warning.
  void addSample(std::optional<std::vector<double>> xValues, std::vector<double> yValues, bool isFragment);

  std::vector<SpectrumSample> extractedSpectra_;
  std::vector<SpectrumSample> extractedFragmentSpectra_;
};

}  // namespace tessivane
