/*
 * Translates link kinds to names and back and picks the colour rule of a kind. Kinds arrive as
 * plain 64-bit integers, so an out-of-range value gets a default answer instead of an error. Both
 * name functions read one table, which makes them inverses for the values in range.
 */
#include "tessivane/displays/framework/rules/LinkKinds.h"

#include <array>

namespace tessivane::LinkKinds {

namespace {

// A name's position is its kind's value, so the order must follow LinkKind: ChromMap stands at
// index 9. A shorter list would still compile and leave empty names at the end.
constexpr std::array<std::string_view, count> linkKindNames{
    "XAxis",          "XYAxis",          "ChromSpec",         "PrecursorChrom",
    "SequenceLink",   "PrecursorLink",   "IonChromatogram",   "FragIonChrom",
    "ReferenceIonSpectrum", "ChromMap",  "SpectrumMap",       "PrecursorMap",
    "DatabaseSearchMap", "IonGroupMap",  "MapMap",            "NormGroupDataGraph",
    "ChromFragSpec",  "FragSpec",        "ParallelFragSpecChromatogram", "MarkerChromatogram",
    "MarkerMap",      "IonSpectrum",
};

constexpr double displayColorAlpha = 0.3;

}  // namespace

std::string_view stringFromTypeOfLinkage(std::int64_t kind) {
  if (kind < 0 || kind >= count) return {};
  return linkKindNames[static_cast<std::size_t>(kind)];
}

std::int64_t typeOfLinkageFromString(std::string_view name) {
  for (std::size_t index = 0; index < linkKindNames.size(); ++index)
    if (linkKindNames[index] == name) return static_cast<std::int64_t>(index);
  // An empty name also ends here, since no entry is empty.
  return unset;
}

ColorRule colorRule(std::int64_t kind) {
  using Source = ColorRule::Source;
  switch (kind) {
    case value(LinkKind::ChromSpec):
    case value(LinkKind::SpectrumMap):
    case value(LinkKind::ChromFragSpec):
      return ColorRule{.source = Source::spectrum, .alpha = displayColorAlpha};
    case value(LinkKind::ChromMap):
      return ColorRule{.source = Source::chromatogramSpectrum, .alpha = displayColorAlpha};
    case value(LinkKind::ParallelFragSpecChromatogram):
      return ColorRule{.source = Source::overlay, .alpha = displayColorAlpha};
    case value(LinkKind::PrecursorChrom):
      // The positional values are source, red, green, blue, alpha: here a 0.7 green at alpha 0.3.
      return ColorRule{Source::calibrated, 0.0, 0.7, 0.0, 0.3};
    case value(LinkKind::PrecursorMap):
      return ColorRule{Source::calibrated, 1.0, 0.0, 0.0, 0.5};
    case value(LinkKind::DatabaseSearchMap):
      return ColorRule{Source::calibrated, 0.0, 1.0, 0.0, 0.8};
    case value(LinkKind::IonGroupMap):
      return ColorRule{Source::calibrated, 1.0, 0.45, 0.0, 0.8};
    case value(LinkKind::FragSpec):
      return ColorRule{Source::calibrated, 0.71, 0.23, 0.07, 0.3};
    // In-range kinds without a case, such as XAxis, land here too.
    default:
      return ColorRule{};
  }
}

}  // namespace tessivane::LinkKinds
