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
#include "rawforge/MzMLArrayReading.h"
#include "rawforge/SpectrumSampleExtractor.h"

namespace tessivane {

class MZMLParserSpectrumExtractor final : public SpectrumSampleExtractor {
public:
  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  void takeIntensities(std::vector<double> yValues);

  MzMLArrayReading arrays_;
  bool newSpectrum_ = false;
  bool newFragmentSpectrum_ = false;
  std::optional<std::vector<double>> xValues_;
};

}  // namespace tessivane
