// MZXMLParserSpectrumExtractor - samples MS1 and fragment spectra, as in-memory arrays, from a
// piece of an mzXML file (SpectrumSampleExtractor): the scans of "msLevel" 1 and 2, their peaks
// decoded and pair-checked as the importer does (MzXMLValues). A scan is sampled when at least one
// of its pairs is accepted. Peaks that cannot be decoded are not sampled. One thread.
#pragma once

#include <string>

#include "rawforge/MzMLDataArray.h"
#include "rawforge/SpectrumSampleExtractor.h"

namespace tessivane {

class MZXMLParserSpectrumExtractor final : public SpectrumSampleExtractor {
public:
  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  bool newSpectrum_ = false;
  bool newFragmentSpectrum_ = false;
  bool readCharacters_ = false;
  std::string valueString_;
  MzMLArrayEncoding encoding_;
};

}  // namespace tessivane
