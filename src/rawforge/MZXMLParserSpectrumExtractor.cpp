// MZXMLParserSpectrumExtractor - samples spectra of a piece of an mzXML file.
#include "rawforge/MZXMLParserSpectrumExtractor.h"

#include <numeric>

#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/MzXMLValues.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {

// Samples the peaks of level 1 and 2 scans whose quota is open. The scan's start tag sets the
// kind, the peaks text is gathered and decoded at its end tag, and the arrays go to the list of
// that kind. One pair of flags serves all nesting depths, so a scan's peaks have to come before
// any scan nested in it.
void MZXMLParserSpectrumExtractor::startElement(XMLParser& /*parser*/, std::string_view name,
                                                const XMLAttributes& attributes) {
  if (name == "scan") {
    const std::string_view level = attributes.find("msLevel").value_or("");
    newSpectrum_ = level == "1" && spectraOpen();
    newFragmentSpectrum_ = level == "2" && fragmentSpectraOpen();
    return;
  }
  if (name == "peaks" && (newSpectrum_ || newFragmentSpectrum_)) {
    encoding_ = MzXMLValues::peaksEncoding(attributes);
    readCharacters_ = true;
    valueString_.clear();
  }
}

void MZXMLParserSpectrumExtractor::characters(XMLParser& /*parser*/, std::string_view text) {
  if (readCharacters_) valueString_.append(text);
}

void MZXMLParserSpectrumExtractor::endElement(XMLParser& parser, std::string_view name) {
  if (name == "peaks" && readCharacters_) {
    readCharacters_ = false;
    Expected<MzXMLValues::Points> points = MzXMLValues::decodePeaks(valueString_, encoding_);
    valueString_ = std::string();
    // Undecodable, empty or rejected peaks add no sample and so do not use up the quota.
    if (!points || points->xValues.empty() || !SpectrumValueChecks::checkPoints(points->xValues, points->yValues))
      return;
    SpectrumSample sample;
    // Summed in double and narrowed once at the end, before the values are moved away.
    sample.ySum = static_cast<float>(std::accumulate(points->yValues.begin(), points->yValues.end(), 0.0));
    sample.xValues = std::move(points->xValues);
    sample.yValues = std::move(points->yValues);
    if (newSpectrum_) extractedSpectra_.push_back(std::move(sample));
    else if (newFragmentSpectrum_) extractedFragmentSpectra_.push_back(std::move(sample));
    return;
  }
  if (name != "scan") return;
  newSpectrum_ = newFragmentSpectrum_ = false;
  // The quotas are checked as a scan closes, after its sample has been added.
  closeFilledKinds(parser);
}

}  // namespace tessivane
