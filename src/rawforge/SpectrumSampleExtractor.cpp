// SpectrumSampleExtractor - what the spectrum samplers of the XML formats share.
#include "rawforge/SpectrumSampleExtractor.h"

#include "platform/xml/XMLParser.h"

namespace tessivane {

void SpectrumSampleExtractor::closeFilledKinds(XMLParser& parser) {
  if (readSpectra && static_cast<std::int64_t>(extractedSpectra_.size()) >= numberOfSpectraToExtract)
    readSpectra = false;
  if (readFragmentSpectra &&
      static_cast<std::int64_t>(extractedFragmentSpectra_.size()) >= numberOfFragmentSpectraToExtract)
    readFragmentSpectra = false;
  if (!readSpectra && !readFragmentSpectra) parser.abortParsing();
}

}  // namespace tessivane
