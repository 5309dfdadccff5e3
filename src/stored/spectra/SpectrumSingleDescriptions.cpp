// SpectrumSingle - descriptions and texts for panes, tables and scripting.
#include <fmt/format.h>

#include <filesystem>

#include "platform/text/NumberFormatter.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// 3 to 5 significant digits, grouped with a space.
NumberFormatter rangeFormatter() {
  // Usage limits are counted in significant digits here, not in decimals, so large and small
  // values keep the same relative precision; the two limits below apply to that mode.
  NumberFormatter formatter;
  formatter.setUsesSignificantDigits(true);
  formatter.setMinimumSignificantDigits(3);
  formatter.setMaximumSignificantDigits(5);
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  return formatter;
}

// Narrows the value to single precision and widens it again, so the texts show the number as a
// float holds it. A missing value counts as 0.
double asFloat(std::optional<double> value) {
  return static_cast<float>(value.value_or(0.0));
}

// Builds one line of the properties pane. The content function is wrapped in the descriptor's
// generator, so the text is made from the attributes as they are when the generator runs, not when
// the list is built.
PropertyDescriptor describedProperty(const SpectrumSingle& spectrum, std::string name,
                                     std::function<std::string(const SpectrumSingle&)> content) {
  // The spectrum stays valid while its context keeps it; panes drop their descriptors with it.
  PropertyDescriptor descriptor(static_cast<ManagedObject*>(const_cast<SpectrumSingle*>(&spectrum)));
  descriptor.setPropertyName(std::move(name));
  // The closure owns the content function but holds the spectrum by reference. The std::any
  // carries a std::string, so a reader has to cast it back to exactly that type.
  descriptor.setAttributeContentGenerator(
      [&spectrum, content = std::move(content)] { return std::any(content(spectrum)); });
  return descriptor;
}

std::string yesOrNo(bool value) {
  return value ? "Yes" : "No";
}

}  // namespace

std::string SpectrumSingle::kindOfObject() const {
  return "Spectrum";
}

// Missing bounds print as 0.00; bounds of 100 and 2000 give "m/z range: 100.00 - 2000.00".
std::string SpectrumSingle::objectDescription() const {
  return fmt::format("m/z range: {:.2f} - {:.2f}", asFloat(startX()), asFloat(endX()));
}

std::string SpectrumSingle::shortObjectDescription() const {
  return fmt::format("({:.2f} - {:.2f})", asFloat(startX()), asFloat(endX()));
}

// A stored name wins and is returned unchanged. Otherwise the text is put together from the
// polarity and the m/z range.
std::string SpectrumSingle::descriptiveName() const {
  if (std::optional<std::string> name = spectrumName()) return *name;
  // Polarity has three states: no value reads as neutral, true as positive and false as negative.
  // Testing the optional first keeps an unknown polarity from reading as negative.
  const std::optional<bool> positive = polarity();
  std::string text = "Spectrum ";
  text += !positive ? "(neutral)" : *positive ? "(+)" : "(-)";
  NumberFormatter formatter = currentXValueFormatter();
  const double start = asFloat(startX());
  const double end = asFloat(endX());
  // Decimals are dropped for ranges wider than 10, where they add nothing: 100.4 to 899.7 reads
  // "100 - 900". A range of exactly 10 keeps the formatter's own digits.
  if (end - start > 10.0) {
    formatter.setMaximumFractionDigits(0);
  }
  const std::string startText = formatter.stringFromNumber(start);
  const std::string endText = formatter.stringFromNumber(end);
  text += " - m/z: " + startText;
  // The formatted texts are compared, not the numbers, so two ends that differ by less than the
  // shown digits appear as one value instead of the same value twice.
  if (endText != startText) text += " - " + endText;
  return text;
}

// The order of the calls below is the order of the entries in the returned list. The contents are
// captureless functions that get the spectrum from describedProperty.
std::vector<PropertyDescriptor> SpectrumSingle::propertiesDescription() {
  std::vector<PropertyDescriptor> properties;
  properties.push_back(describedProperty(
      *this, "Type of Spectrum: ", [](const SpectrumSingle&) { return std::string("Mass Spectrum"); }));
  properties.push_back(describedProperty(
      *this, "Descriptive Name: ", [](const SpectrumSingle& spectrum) { return spectrum.descriptiveName(); }));
  // Formats the bounds as stored doubles, without the narrowing to float that descriptiveName
  // applies.
  properties.push_back(describedProperty(*this, "Mass Range: ", [](const SpectrumSingle& spectrum) {
    const NumberFormatter formatter = currentXValueFormatter();
    return fmt::format("{} - {}", formatter.stringFromNumber(spectrum.startX().value_or(0.0)),
                       formatter.stringFromNumber(spectrum.endX().value_or(0.0)));
  }));
  properties.push_back(describedProperty(*this, "Maximum Intensity: ", [](const SpectrumSingle& spectrum) {
    return currentYValueFormatter().stringFromNumber(spectrum.yMax().value_or(0.0));
  }));
  properties.push_back(describedProperty(*this, "Total Intensity: ", [](const SpectrumSingle& spectrum) {
    return currentYValueFormatter().stringFromNumber(spectrum.ySum().value_or(0.0));
  }));
  // The count goes through the intensity formatter, which takes a double; whole numbers up to 2^53
  // survive that conversion exactly.
  properties.push_back(describedProperty(*this, "No. of Points: ", [](const SpectrumSingle& spectrum) {
    return currentYValueFormatter().stringFromNumber(static_cast<double>(numberOfPoints(spectrum)));
  }));
  properties.push_back(describedProperty(
      *this, "Is permanent: ", [](const SpectrumSingle& spectrum) { return yesOrNo(spectrum.isPermanent()); }));
  // A spectrum whose centroided attribute is not set reads "No".
  properties.push_back(describedProperty(*this, "Is centroided: ", [](const SpectrumSingle& spectrum) {
    return yesOrNo(spectrum.centroided().value_or(false));
  }));
  return properties;
}

std::vector<PropertyDescriptor> SpectrumSingle::relationshipsDescription() const {
  return {};
}

std::uint64_t SpectrumSingle::numberOfViews() const {
  return spectrumViews().size();
}

// With the digits of rangeFormatter a bound of 1234.56 becomes "1 234.6" and a bound of 5 becomes
// "5.00". Missing bounds count as 0.
std::string SpectrumSingle::xRange() const {
  const NumberFormatter formatter = rangeFormatter();
  return fmt::format("{} - {}", formatter.stringFromNumber(startX().value_or(0.0)),
                     formatter.stringFromNumber(endX().value_or(0.0)));
}

std::string SpectrumSingle::yRange() const {
  const NumberFormatter formatter = rangeFormatter();
  return fmt::format("{} - {}", formatter.stringFromNumber(yMin().value_or(0.0)),
                     formatter.stringFromNumber(yMax().value_or(0.0)));
}

}  // namespace tessivane
