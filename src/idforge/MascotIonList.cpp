// MascotIonList - the fragment ions of a Mascot query.
#include "idforge/MascotIonList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/NumberParsing.h"

namespace tessivane {
namespace {

// A number read as the platform's 32-bit float scanning does, widened again.
double asFloat(double value) {
  // Converting a double outside the float range is undefined in C++, so such a value goes back
  // unchanged and ionsFromText turns it down by the same bound. NaN fails this comparison and
  // stays NaN through the cast.
  if (std::fabs(value) > std::numeric_limits<float>::max()) return value;  // not finite as a float: passed over
  return static_cast<double>(static_cast<float>(value));
}

std::size_t skipBlanks(std::string_view text, std::size_t position) {
  while (position < text.size() && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' ||
                                    text[position] == '\r'))
    ++position;
  return position;
}

}  // namespace

std::vector<FragmentIonPeak> MascotIonList::ionsFromText(std::string_view text, std::int64_t numberOfIons) {
  std::vector<FragmentIonPeak> ions;
  if (numberOfIons < 1) return ions;
  // The shortest pair, "1:1", and its comma take four characters.
  std::size_t mostThatFit = text.size() / 4 + 1;
  // The cast to unsigned keeps the number because counts below 1 have already returned. For
  // "1:1,2:2", seven characters, the bound is 7 / 4 + 1 = 2, so a count of 1000000 still reserves
  // two entries.
  ions.reserve(std::min<std::size_t>(static_cast<std::uint64_t>(numberOfIons), mostThatFit));
  std::size_t position = 0;
  while (static_cast<std::int64_t>(ions.size()) < numberOfIons && position < text.size()) {
    std::optional<ScannedDouble> mz = scanDouble(text.substr(position));
    bool paired = false;
    if (mz) {
      position = skipBlanks(text, position + mz->end);
      if (position < text.size() && text[position] == ':') {
        std::optional<ScannedDouble> intensity = scanDouble(text.substr(position + 1));
        if (intensity) {
          // The position moves past the intensity before the values are checked, so a pair that is
          // turned down is not scanned again.
          position = skipBlanks(text, position + 1 + intensity->end);
          paired = true;
          FragmentIonPeak ion{asFloat(mz->value), asFloat(intensity->value)};
          if (std::isfinite(ion.mz) && std::isfinite(ion.intensity) &&
              std::fabs(ion.mz) <= std::numeric_limits<float>::max() &&
              std::fabs(ion.intensity) <= std::numeric_limits<float>::max())
            ions.push_back(ion);
        }
      }
    }
    if (paired && position < text.size() && text[position] == ',') {
      ++position;
      continue;
    }
    // Recovery after a broken pair or stray text, which also makes every round move forward. In
    // "5,6:7" the 5 has no colon, so the scan resumes at index 2 and yields the one ion 6:7.
    std::size_t comma = text.find(',', position);
    position = comma == std::string_view::npos ? text.size() : comma + 1;
  }
  return ions;
}

std::optional<Data> MascotIonList::ionData(std::string_view text, std::int64_t numberOfIons) {
  std::vector<FragmentIonPeak> ions = ionsFromText(text, numberOfIons);
  if (ions.empty()) return std::nullopt;
  return ionDataFromFragmentIons(std::move(ions));
}

}  // namespace tessivane
