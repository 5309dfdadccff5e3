// IsotopeBarPicture - the small stacked bar that pictures an ion's isotope ratios in one cell: 10
// points wide and 30 high, the first isotope the top band and each next one below it, each band as
// high as its share of the 30 points (rounded), coloured from the end of the colour stack backwards,
// cycling when there are more isotopes than colours. Ratios that cannot be pictured (none, a
// negative or non-finite one, a sum that is not positive) give an empty picture.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tessivane {

struct IsotopeBand {
  int top = 0;  // points from the top of the picture
  int height = 0;
  std::size_t colourIndex = 0;  // into the colour stack
  friend bool operator==(const IsotopeBand&, const IsotopeBand&) = default;
};

struct IsotopeBarPicture {
  static constexpr int width = 10;
  static constexpr int height = 30;

  // The bands of the ratios, first isotope first; bands of height 0 are kept out.
  static std::vector<IsotopeBand> bands(std::span<const double> ratios, std::size_t colourStackSize);
};

}  // namespace tessivane
