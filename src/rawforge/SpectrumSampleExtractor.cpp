// SpectrumSampleExtractor - what the spectrum samplers of the XML formats share.
#include "rawforge/SpectrumSampleExtractor.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "platform/core/Log.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {

void SpectrumSampleExtractor::closeFilledKinds(XMLParser& parser) {
  if (readSpectra && static_cast<std::int64_t>(extractedSpectra_.size()) >= numberOfSpectraToExtract)
    readSpectra = false;
  if (readFragmentSpectra &&
      static_cast<std::int64_t>(extractedFragmentSpectra_.size()) >= numberOfFragmentSpectraToExtract)
    readFragmentSpectra = false;
  if (!readSpectra && !readFragmentSpectra) parser.abortParsing();
}

void SpectrumSampleExtractor::addSample(std::optional<std::vector<double>> xValues, std::vector<double> yValues,
                                        bool isFragment) {
  // Damaged points are no sample; the import of the spectrum refuses them, naming it.
  if (xValues && !SpectrumValueChecks::checkPoints(*xValues, yValues)) return;
  SpectrumSample sample;
  sample.ySum = std::accumulate(yValues.begin(), yValues.end(), 0.0);
  sample.xValues = std::move(xValues);
  sample.yValues = std::move(yValues);
  (isFragment ? extractedFragmentSpectra_ : extractedSpectra_).push_back(std::move(sample));
}

}  // namespace tessivane
