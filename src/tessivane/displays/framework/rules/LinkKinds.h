// LinkKinds - the 22 kinds of link between two displays: their values (the index in the table),
// their names, which are the keys of a display's link lists and travel in archives, and where each
// kind's colour comes from. Names compare exactly (letter case counts).
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

enum class LinkKind : std::int64_t {
  XAxis = 0,
  XYAxis = 1,
  ChromSpec = 2,
  PrecursorChrom = 3,
  SequenceLink = 4,
  PrecursorLink = 5,
  IonChromatogram = 6,
  FragIonChrom = 7,
  ReferenceIonSpectrum = 8,
  ChromMap = 9,
  SpectrumMap = 10,
  PrecursorMap = 11,
  DatabaseSearchMap = 12,
  IonGroupMap = 13,
  MapMap = 14,
  NormGroupDataGraph = 15,
  ChromFragSpec = 16,
  FragSpec = 17,
  ParallelFragSpecChromatogram = 18,
  MarkerChromatogram = 19,
  MarkerMap = 20,
  IonSpectrum = 21,
};

namespace LinkKinds {

inline constexpr std::int64_t count = 22;
// The kind of a link made but not registered yet.
inline constexpr std::int64_t unset = -1;

constexpr std::int64_t value(LinkKind kind) { return static_cast<std::int64_t>(kind); }

// The name of a kind; the empty string for a value outside 0...21.
std::string_view stringFromTypeOfLinkage(std::int64_t kind);
// The kind of a name; -1 for any other string.
std::int64_t typeOfLinkageFromString(std::string_view name);

// Where the colour of a kind comes from: the text colour, one of the colour manager's display
// colours with the given alpha, or fixed calibrated components.
struct ColorRule {
  enum class Source { text, spectrum, chromatogramSpectrum, overlay, calibrated };
  Source source = Source::text;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  friend bool operator==(const ColorRule&, const ColorRule&) = default;
};

// Any value outside the table has the text colour.
ColorRule colorRule(std::int64_t kind);

}  // namespace LinkKinds
}  // namespace tessivane
