// MZMLParserSpectrumExtractor - samples spectra of a chunk of an mzML file.
#include "rawforge/MZMLParserSpectrumExtractor.h"

#include <fmt/format.h>

#include <numeric>

#include "platform/core/Log.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/RawforgeErrors.h"

namespace tessivane {

void MZMLParserSpectrumExtractor::startElement(XMLParser& /*parser*/, std::string_view name,
                                               const XMLAttributes& attributes) {
  if (name == "binary") return arrays_.beginBinary();
  if (name == "binaryDataArray") return arrays_.beginDataArray();
  if (name == "spectrum") {
    // Nothing of the spectrum before is carried into this one.
    newSpectrum_ = newFragmentSpectrum_ = false;
    xValues_.reset();
    return;
  }
  if (name != "cvParam") return;
  const std::string_view parameter = attributes.find("name").value_or("");
  if (parameter == "ms level") {
    const std::string_view level = attributes.find("value").value_or("");
    newSpectrum_ = level == "1" && spectraOpen();
    newFragmentSpectrum_ = level == "2" && fragmentSpectraOpen();
    return;
  }
  (void)arrays_.takeParameter(parameter, attributes);
}

void MZMLParserSpectrumExtractor::characters(XMLParser& /*parser*/, std::string_view text) { arrays_.characters(text); }

void MZMLParserSpectrumExtractor::endElement(XMLParser& parser, std::string_view name) {
  if (name == "binary") {
    Expected<std::optional<MzMLArrayReading::Array>> array = arrays_.endBinary();
    if (!array) return parser.abortParsing(array.error());
    if (!*array) return;
    if ((*array)->values.empty()) {
      xValues_.reset();
      return;
    }
    if ((*array)->kind == MzMLArrayReading::ArrayKind::mz) {
      xValues_ = std::move((*array)->values);
      return;
    }
    return takeIntensities(parser, std::move((*array)->values));
  }
  if (name != "spectrum") return;
  newSpectrum_ = newFragmentSpectrum_ = false;
  xValues_.reset();
  closeFilledKinds(parser);
}

void MZMLParserSpectrumExtractor::takeIntensities(XMLParser& /*parser*/, std::vector<double> yValues) {
  SpectrumSample sample;
  sample.ySum = std::accumulate(yValues.begin(), yValues.end(), 0.0);
  if (xValues_ && xValues_->size() != yValues.size()) {
    logWarning(RawforgeErrors::logCategory,
               fmt::format("Warning. Encounting a spectrum with unequal x- and y- values when extracting spectra. "
                           "Number of y-values: {}, number of x-values: {}",
                           yValues.size(), xValues_->size()));
    const std::size_t shorter = std::min(xValues_->size(), yValues.size());
    xValues_->resize(shorter);
    yValues.resize(shorter);
  }
  sample.xValues = std::move(xValues_);
  xValues_.reset();
  sample.yValues = std::move(yValues);
  if (newSpectrum_) extractedSpectra_.push_back(std::move(sample));
  else if (newFragmentSpectrum_) extractedFragmentSpectra_.push_back(std::move(sample));
}

}  // namespace tessivane
