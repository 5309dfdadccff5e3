// MascotIonList - the fragment ions of a Mascot query: its "StringIons1" text, a comma-separated list
// of pairs, each an m/z, a colon and an intensity, of which "NumVals" says how many there are.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "stored/identifications/FragmentIonData.h"

namespace tessivane {

class MascotIonList {
public:
  // At most numberOfIons ions, as the text has them: each number is read as a 32-bit float (and
  // widened); a number without a colon after it, or anything that is not a number, is passed over
  // up to the next comma; white space between tokens is skipped. Only ions read are answered (a text
  // with fewer pairs gives fewer ions), and nothing is reserved beyond what the text can hold, so a
  // count from the file never sizes memory. Ions whose values are not finite are passed over.
  static std::vector<FragmentIonPeak> ionsFromText(std::string_view text, std::int64_t numberOfIons);
  // The stored ion data of the ions (sorted by m/z); none for no ions.
  static std::optional<Data> ionData(std::string_view text, std::int64_t numberOfIons);
};

}  // namespace tessivane
