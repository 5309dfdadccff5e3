// SpectrumSampleExtractor - what the spectrum samplers of the XML formats share.
#include "rawforge/SpectrumSampleExtractor.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "platform/core/Log.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/RawforgeErrors.h"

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
  SpectrumSample sample;
  sample.ySum = std::accumulate(yValues.begin(), yValues.end(), 0.0);
  if (xValues && xValues->size() != yValues.size()) {
    logWarning(RawforgeErrors::logCategory,
               fmt::format("Warning. Encounting a spectrum with unequal x- and y- values when extracting spectra. "
                           "Number of y-values: {}, number of x-values: {}",
                           yValues.size(), xValues->size()));
    const std::size_t shorter = std::min(xValues->size(), yValues.size());
    xValues->resize(shorter);
    yValues.resize(shorter);
  }
  sample.xValues = std::move(xValues);
  sample.yValues = std::move(yValues);
  (isFragment ? extractedFragmentSpectra_ : extractedSpectra_).push_back(std::move(sample));
}

}  // namespace tessivane
