// MZMLParserSpectrumExtractor - samples spectra of a chunk of an mzML file.
#include "rawforge/MZMLParserSpectrumExtractor.h"

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"

namespace tessivane {

// Turns the parse events of one chunk into samples. A spectrum's start clears what was kept, its
// "ms level" chooses the kind if that quota is open, and each closing binary element delivers a
// decoded array. An m/z array waits in xValues_ until the intensities arrive, so within a spectrum
// the level and the m/z array have to be read before the intensities they belong to.
void MZMLParserSpectrumExtractor::startElement(XMLParser& /*parser*/, std::string_view name,
                                               const XMLAttributes& attributes) {
  if (name == "binary") return arrays_.beginBinary();
  if (name == "binaryDataArray") return arrays_.beginDataArray();
  if (name == "spectrum") {
    // Nothing of the spectrum before is carried into this one.
    newSpectrum_ = newFragmentSpectrum_ = false;
    xValues_.reset();
    arrays_.beginSpectrum(attributes);
    return;
  }
  if (name != "cvParam") return;
  const std::string_view parameter = attributes.find("name").value_or("");
  if (parameter == "ms level") {
    const std::string_view level = attributes.find("value").value_or("");
    // The level is compared as text, so a missing value or "3" leaves both flags false and the
    // spectrum's intensities are dropped in takeIntensities.
    newSpectrum_ = level == "1" && spectraOpen();
    newFragmentSpectrum_ = level == "2" && fragmentSpectraOpen();
    return;
  }
  ignoreResult(arrays_.takeParameter(parameter, attributes),
               "a parameter that does not concern the arrays is none of theirs");
}

void MZMLParserSpectrumExtractor::characters(XMLParser& /*parser*/, std::string_view text) { arrays_.characters(text); }

void MZMLParserSpectrumExtractor::endElement(XMLParser& parser, std::string_view name) {
  if (name == "binary") {
    // An array that cannot be decoded is no sample; the import of its spectrum names it.
    Expected<std::optional<MzMLArrayReading::Array>> array = arrays_.endBinary();
    if (!array || !*array) return;
    // An empty array of either kind also discards a waiting m/z array.
    if ((*array)->values.empty()) {
      xValues_.reset();
      return;
    }
    if ((*array)->kind == MzMLArrayReading::ArrayKind::mz) {
      xValues_ = std::move((*array)->values);
      return;
    }
    return takeIntensities(std::move((*array)->values));
  }
  if (name != "spectrum") return;
  newSpectrum_ = newFragmentSpectrum_ = false;
  xValues_.reset();
  closeFilledKinds(parser);
}

void MZMLParserSpectrumExtractor::takeIntensities(std::vector<double> yValues) {
  std::optional<std::vector<double>> xValues = std::move(xValues_);
  // Moving out of an optional leaves it holding a moved-from vector; without the reset, a second
  // intensity array would seem to have m/z values.
  xValues_.reset();
  if (newSpectrum_ || newFragmentSpectrum_) addSample(std::move(xValues), std::move(yValues), !newSpectrum_);
}

}  // namespace tessivane
