// MZDataParserSpectrumExtractor - samples MS1 and fragment spectra, as in-memory arrays, from a
// chunk of an mzData file (SpectrumSampleExtractor): the spectra whose "spectrumInstrument" has
// "msLevel" 1 or 2, with their two arrays (MzDataArrayReading). A spectrum is sampled once its
// intensity array has been read with at least one value. One thread.
#pragma once

#include <optional>
#include <vector>

#include "rawforge/MzDataArrayReading.h"
#include "rawforge/SpectrumSampleExtractor.h"

namespace tessivane {

class MZDataParserSpectrumExtractor final : public SpectrumSampleExtractor {
public:
  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  void takeIntensities(std::vector<double> yValues);

  MzDataArrayReading arrays_;
  bool newSpectrum_ = false;
  bool newFragmentSpectrum_ = false;
  std::optional<std::vector<double>> xValues_;
};

}  // namespace tessivane
