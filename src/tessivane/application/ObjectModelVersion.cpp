// ObjectModelVersion - version identifiers as numbers.
#include "tessivane/application/ObjectModelVersion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectModel.h"

namespace tessivane {
namespace {

// The number the text starts with, or 0.
double leadingNumber(std::string_view text) {
  // from_chars skips no blanks itself, so they are removed first.
  const std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos) return 0.0;
  text.remove_prefix(start);
  // from_chars reads a minus sign but refuses a plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) return text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
  // The text "nan" is read without an error. NaN would pass both limit checks in
  // version1000Number, as its comparisons are false, and reach the integer cast.
  if (read.ec != std::errc() || std::isnan(value)) return 0.0;
  return value;
}

std::vector<std::string> versionIdentifiers(const ManagedObjectModel* model) {
  if (model == nullptr || model->versionIdentifier().empty()) return {};
  return {model->versionIdentifier()};
}

}  // namespace

std::int64_t ObjectModelVersion::version1000Number(std::string_view identifier) {
  // Rounding makes up for products that fall just short: 1.005 * 1000 is 1004.9999999999999 as a
  // double, which the cast alone would turn into 1004.
  const double scaled = std::round(leadingNumber(identifier) * 1000.0);
  // 2^63 is the first double above the 64-bit range.
  constexpr double limit = 9223372036854775808.0;
  // The cast is undefined outside the range, so the limits come first. The upper test includes the
  // limit, since 2^63 itself does not fit; -2^63 does fit, so the lower test leaves it to the
  // cast.
  if (scaled >= limit) return std::numeric_limits<std::int64_t>::max();
  if (scaled < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);
}

std::int64_t ObjectModelVersion::maxVersion1000NumberOfObjectModel(const ManagedObjectModel* model) {
  // Starting from 0 also hides negative numbers: an identifier "-1" gives 0 here, but -1000 from
  // the minimum.
  std::int64_t largest = 0;
  for (const std::string& identifier : versionIdentifiers(model)) largest = std::max(largest, version1000Number(identifier));
  return largest;
}

std::int64_t ObjectModelVersion::minVersion1000NumberOfObjectModel(const ManagedObjectModel* model) {
  std::int64_t smallest = noSmallestVersion;
  for (const std::string& identifier : versionIdentifiers(model)) smallest = std::min(smallest, version1000Number(identifier));
  return smallest;
}

}  // namespace tessivane
