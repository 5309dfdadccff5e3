// MZDataParserSpectrumExtractor - samples spectra of a chunk of an mzData file.
#include "rawforge/MZDataParserSpectrumExtractor.h"

#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"

namespace tessivane {

// Picks the spectra to sample by their level and begins "data" only for those. The level must
// therefore come before the arrays, and the m/z array before the intensities, whose end makes the
// sample.
void MZDataParserSpectrumExtractor::startElement(XMLParser& /*parser*/, std::string_view name,
                                                 const XMLAttributes& attributes) {
  if (name == "spectrum") {
    // Nothing of the spectrum before is carried into this one.
    newSpectrum_ = newFragmentSpectrum_ = false;
    xValues_.reset();
    arrays_.endArray();
    return;
  }
  if (name == "spectrumInstrument") {
    const std::int64_t level = leadingInteger(attributes.find("msLevel").value_or(""));
    // A kind that takes no more samples leaves its flag false, so the data of its spectra is not
    // begun.
    newSpectrum_ = level == 1 && spectraOpen();
    newFragmentSpectrum_ = level == 2 && fragmentSpectraOpen();
    return;
  }
  if (name == "mzArrayBinary") return arrays_.beginArray(true);
  if (name == "intenArrayBinary") return arrays_.beginArray(false);
  if (name == "data" && (newSpectrum_ || newFragmentSpectrum_)) arrays_.beginData(attributes);
}

void MZDataParserSpectrumExtractor::characters(XMLParser& /*parser*/, std::string_view text) { arrays_.characters(text); }

void MZDataParserSpectrumExtractor::endElement(XMLParser& parser, std::string_view name) {
  if (name == "data") {
    // An array that cannot be decoded is no sample; the import of its spectrum names it.
    std::optional<std::vector<double>> values = arrays_.endData().value_or(std::nullopt);
    if (!values) return;
    // An empty array also discards m/z values read before it, so they cannot be paired with a
    // later array.
    if (values->empty()) {
      xValues_.reset();
      return;
    }
    if (arrays_.readsXValues()) xValues_ = std::move(*values);
    else takeIntensities(std::move(*values));
    return;
  }
  if (name == "mzArrayBinary" || name == "intenArrayBinary") return arrays_.endArray();
  if (name != "spectrum") return;
  newSpectrum_ = newFragmentSpectrum_ = false;
  xValues_.reset();
  // Done between spectra, after the flags and values of the finished one are cleared.
  closeFilledKinds(parser);
}

// The reset is needed because a moved-from optional still counts as holding a value. At most one
// flag is set, so !newSpectrum_ marks a fragment spectrum.
void MZDataParserSpectrumExtractor::takeIntensities(std::vector<double> yValues) {
  std::optional<std::vector<double>> xValues = std::move(xValues_);
  xValues_.reset();
  if (newSpectrum_ || newFragmentSpectrum_) addSample(std::move(xValues), std::move(yValues), !newSpectrum_);
}

}  // namespace tessivane
