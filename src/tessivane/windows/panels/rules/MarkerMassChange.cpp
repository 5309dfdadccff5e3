/*
 * Shifts the m/z values of a group's markers and fragments in two phases: what can be refused is
 * checked first, and values are written after that. modifyMarkerMasses runs checkMarkerMassChanges
 * and its search for missing fragment groups ahead of the writing loop, which has no error return
 * of its own. shiftedMZ does the arithmetic for markers and fragments alike, while shiftsMarkers
 * and shiftsFragments decide which half of the work is done at all.
 */
#include "tessivane/windows/panels/rules/MarkerMassChange.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"

namespace tessivane {
namespace {

constexpr std::string_view massChangeErrorText = "Error when changing the masses of the markers.";

Expected<void> checkChange(std::string_view field, double change, double largest) {
  // The limit itself is refused on both sides of 0: 999,999 passes and -1,000,000 does not, which
  // keeps the ppm factor in shiftedMZ above 0.
  if (std::isfinite(change) && std::abs(change) < largest) return {};
  return unexpected(Error(std::string(tessivaneErrorDomain), unusableMarkerMassChangeErrorCode,
                          fmt::format("{} The {} must be a number whose size is below {:g}.", massChangeErrorText,
                                      field, largest)));
}

bool shiftsFragments(const MarkerMassChanges& changes) {
  return changes.fragmentMZRelativeChange != 0.0 || changes.fragmentMZAbsoluteChange != 0.0;
}

bool shiftsMarkers(const MarkerMassChanges& changes) {
  return changes.markerMZRelativeChange != 0.0 || changes.markerMZAbsoluteChange != 0.0;
}

std::string markerLabel(const MolecularMarker& marker) {
  // An empty name counts as no name. The marker is then told by its m/z, given as 0 when it has
  // none either.
  if (std::optional<std::string> name = marker.name(); name && !name->empty()) return fmt::format("\"{}\"", *name);
  return fmt::format("at m/z {:g}", marker.mzValue().value_or(0.0));
}

}  // namespace

double shiftedMZ(double mz, double relativeChange, double absoluteChange) {
  // The early return is what lets the relative change win. At m/z 500, 10 ppm gives 500.005, as
  // does an absolute change of 5 mDa.
  if (relativeChange != 0.0) return mz * (1.0 + relativeChange / 1.0e6);
  if (absoluteChange != 0.0) return mz + absoluteChange / 1000.0;
  return mz;
}

Expected<void> checkMarkerMassChanges(const MarkerMassChanges& changes) {
  const struct {
    std::string_view field;
    double change;
    double largest;
  } checked[] = {
      {"relative marker m/z change", changes.markerMZRelativeChange, largestRelativeMassChange},
      {"absolute marker m/z change", changes.markerMZAbsoluteChange, largestAbsoluteMassChange},
      {"relative fragment m/z change", changes.fragmentMZRelativeChange, largestRelativeMassChange},
      {"absolute fragment m/z change", changes.fragmentMZAbsoluteChange, largestAbsoluteMassChange},
  };
  // Stops at the first field refused, so an error names one field even when several are unusable.
  for (const auto& [field, change, largest] : checked) {
    Expected<void> usable = checkChange(field, change, largest);
    if (!usable) return usable;
  }
  return {};
}

Expected<void> modifyMarkerMasses(MolecularMarkerGroup& group, const MarkerMassChanges& changes) {
  Expected<void> usable = checkMarkerMassChanges(changes);
  if (!usable) return usable;
  const std::vector<MolecularMarker*> markers = group.molecularMarkers();
  // This needs a pass of its own: refusing inside the writing loop would leave the earlier markers
  // shifted. It is also why the loop below can dereference the fragment group without a test.
  if (shiftsFragments(changes)) {
    for (const MolecularMarker* marker : markers)
      if (marker != nullptr && marker->markerFragmentGroup() == nullptr)
        return unexpected(Error(std::string(tessivaneErrorDomain), markerWithoutFragmentGroupErrorCode,
                                fmt::format("{} The marker {} has no fragments to shift.", massChangeErrorText,
                                            markerLabel(*marker))));
  }
  for (MolecularMarker* marker : markers) {
    if (marker == nullptr) continue;
    // Without a marker change the setter is not called, rather than called with the old value.
    if (std::optional<double> mz = marker->mzValue(); mz && shiftsMarkers(changes))
      marker->setMzValue(shiftedMZ(*mz, changes.markerMZRelativeChange, changes.markerMZAbsoluteChange));
    if (!shiftsFragments(changes)) continue;
    // The shifted fragments are handed back as the group's set: a set read from the store just
    // now may be dropped and read again when its first member tells the group of its change.
    MarkerFragmentGroup& fragmentGroup = *marker->markerFragmentGroup();
    std::optional<MarkerFragmentSet> fragments = fragmentGroup.markerFragments();
    // A group that gives no set is not handed one back either.
    if (!fragments) continue;
    for (const std::shared_ptr<MarkerFragment>& fragment : *fragments)
      if (fragment != nullptr)
        fragment->setMzValue(
            shiftedMZ(fragment->mzValue(), changes.fragmentMZRelativeChange, changes.fragmentMZAbsoluteChange));
    fragmentGroup.setMarkerFragments(std::move(fragments));
  }
  return {};
}

}  // namespace tessivane
