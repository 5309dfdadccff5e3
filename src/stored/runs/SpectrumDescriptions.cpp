// Spectrum - names, descriptions and property rows of MS1 spectra for panes, tables and lists.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {
namespace {

// Builds the texts that name and describe a stored spectrum: a title, a long and a short object
// description, and rows for a property table. The descriptions and the rows start from what
// SpectrumSingle answers and append the time and the chromatogram when there is one. The title
// stands alone and falls back from the stored name to a time or mass range. Row texts are produced
// by generators that read the spectrum when they are called, not when the row is made.
constexpr std::size_t shortNameLimit = 6;
constexpr std::size_t shortNameEndLength = 3;

float asSinglePrecision(std::optional<double> value) { return static_cast<float>(value.value_or(0.0)); }

// UTF-8 continuation bytes have the bit form 10xxxxxx, so the top two bits decide. In "é" (C3 A9)
// the byte A9 is skipped and the character counts once.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The byte offsets at which the UTF-8 characters of text start.
std::vector<std::size_t> characterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!isContinuationByte(text[i])) starts.push_back(i);
  return starts;
}

// A name of more than six characters as its first three, "…" and its last three.
std::string shortenedName(const std::string& name) {
  const std::vector<std::size_t> starts = characterStarts(name);
  // Counts characters, not bytes. Six characters stay whole, while "Sample1" with seven becomes
  // "Sam…le1". Beyond this check there are at least seven starts, so both lookups below are in
  // range and head and tail cannot overlap.
  if (starts.size() <= shortNameLimit) return name;
  const std::size_t headEnd = starts[shortNameEndLength];
  // Both cuts fall on character starts, so a multi-byte character is never split.
  const std::size_t tailStart = starts[starts.size() - shortNameEndLength];
  return fmt::format("{}…{}", name.substr(0, headEnd), name.substr(tailStart));
}

std::string polarityLabel(std::optional<bool> positive) {
  if (!positive) return "(neutral)";
  return *positive ? "(+)" : "(-)";
}

PropertyDescriptor spectrumRow(const Spectrum& spectrum, std::string name,
                               std::function<std::string(const Spectrum&)> content) {
  // Rows live with the pane that shows the spectrum; the pane drops them before the spectrum goes.
  PropertyDescriptor row(static_cast<ManagedObject*>(const_cast<Spectrum*>(&spectrum)));
  row.setPropertyName(std::move(name));
  // The generator holds the spectrum by reference and the content function by value, so each call
  // formats the values the spectrum has at that moment.
  row.setAttributeContentGenerator([&spectrum, content = std::move(content)] { return std::any(content(spectrum)); });
  return row;
}

std::string timeRowText(const Spectrum& spectrum) {
  NumberFormatter formatter = currentXValueFormatter();
  formatter.setMaximumFractionDigits(4);
  const double start = spectrum.startX2().value_or(0.0);
  const double end = spectrum.endX2().value_or(0.0);
  // Compares the unrounded times. A spectrum with neither time gives 0 for both and takes this
  // single-value form.
  if (start == end) return formatter.stringFromNumber(start) + " min";
  return fmt::format("{} - {} [min]", formatter.stringFromNumber(start), formatter.stringFromNumber(end));
}

std::string underlyingChromatogramText(const Spectrum& spectrum) {
  const Chromatogram* run = spectrum.chromatogram();
  std::optional<std::string> name = run != nullptr ? run->chromatogramName() : std::nullopt;
  // A missing chromatogram, a missing name and an empty name all give the same placeholder.
  return name && !name->empty() ? *name : "unnamed chromatogram";
}

}  // namespace

std::string Spectrum::descriptiveName() const {
  if (std::optional<std::string> name = spectrumName()) return *name;
  NumberFormatter formatter = currentXValueFormatter();
  std::string text = "Spectrum " + polarityLabel(polarity());
  float start = 0.0f;
  float end = 0.0f;
  // The mass range serves as title when the start time is missing or 0 and the end time equals it.
  // Two missing times compare equal, but a missing start and an end of 0 do not, which leads to
  // the time branch.
  if (startX2().value_or(0.0) == 0.0 && startX2() == endX2()) {
    start = asSinglePrecision(startX());
    end = asSinglePrecision(endX());
    // Ranges wider than 10 are shown in whole numbers: 100 to 900 with positive polarity reads
    // "Spectrum (+) - m/z: 100 - 900". Narrower ranges keep the formatter's own digits, so that
    // their ends stay distinguishable.
    if (endX().value_or(0.0) - startX().value_or(0.0) > 10.0) formatter.setMaximumFractionDigits(0);
    text += " - m/z: ";
  } else {
    start = asSinglePrecision(startX2());
    end = asSinglePrecision(endX2());
    formatter.setMaximumFractionDigits(2);
    text += " Time [min]: ";
  }
  const std::string startText = formatter.stringFromNumber(start);
  const std::string endText = formatter.stringFromNumber(end);
  text += startText;
  // Compares the formatted texts rather than the numbers, so ends that differ only beyond the
  // shown digits are printed once.
  if (endText != startText) text += " - " + endText;
  return text;
}

std::string Spectrum::objectDescription() const {
  std::string text = SpectrumSingle::objectDescription();
  if (const Chromatogram* run = chromatogram()) text += fmt::format(" Chrom. : {}, Time: {:.2f}", run->name(), time());
  return text;
}

std::string Spectrum::shortObjectDescription() const {
  std::string text = SpectrumSingle::shortObjectDescription();
  if (const Chromatogram* run = chromatogram())
    text += fmt::format(" {}: {:.2f} min", shortenedName(run->name()), time());
  return text;
}

std::vector<PropertyDescriptor> Spectrum::propertiesDescription() {
  std::vector<PropertyDescriptor> rows = SpectrumSingle::propertiesDescription();
  // The row is found by its exact label, colon and trailing space included. If the label made by
  // SpectrumSingle changes, the time row moves to the end of the list.
  auto massRange = std::find_if(rows.begin(), rows.end(), [](const PropertyDescriptor& row) {
    return row.propertyName() == "Mass Range: ";
  });
  PropertyDescriptor timeRow = spectrumRow(*this, "Time: ", timeRowText);
  if (massRange == rows.end())
    rows.push_back(std::move(timeRow));
  else
    rows.insert(massRange + 1, std::move(timeRow));
  // Whether this row exists is settled when the list is built, though its text is read later.
  if (chromatogram() != nullptr) rows.push_back(spectrumRow(*this, "Underlying Chrom.: ", underlyingChromatogramText));
  return rows;
}

}  // namespace tessivane
