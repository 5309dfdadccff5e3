// ParallelFragmentationMarkers - the marker fragment group of a parallel-fragmentation run: the
// fragments of chosen precursors, then decoys.
#include <fmt/format.h>

#include <cmath>

#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane::testing {
namespace {

// Decoys keep this far from every fragment of the run.
constexpr double decoyDistance = 0.5;

bool nearAnyFragment(const ParallelFragmentationRunSpec& spec, double mz) {
  for (const auto* ions : {&spec.precursors, &spec.interferers})
    for (const ElutingPrecursor& ion : *ions)
      for (const SyntheticFragment& fragment : ion.fragments)
        if (std::abs(fragment.mz - mz) < decoyDistance) return true;
  return false;
}

// A UUID made from the numbers of one seed, so that the same spec gives the same group.
Uuid seededUuid(std::uint64_t& state) {
  Uuid::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    bytes[i] = static_cast<std::uint8_t>(state >> 56);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

}  // namespace

Expected<MarkerFragmentGroup*> makeParallelFragmentationMarkers(ManagedObjectContext& context,
                                                                const ParallelFragmentationRunSpec& spec,
                                                                const std::vector<std::size_t>& chosen,
                                                                std::size_t decoys, const std::string& name) {
  for (std::size_t index : chosen)
    if (index >= spec.precursors.size())
      return unexpected(Error::invalidArgument(
          fmt::format("marker fragments: precursor {} of a run of {}", index, spec.precursors.size())));
  Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  if (!group) return group;
  (*group)->setName(name);
  std::uint64_t state = spec.seed ^ 0x6D61726B657273ull;
  MarkerFragmentSet fragments;
  auto add = [&](double mz) {
    fragments.push_back(std::make_shared<MarkerFragment>(mz, &context, seededUuid(state), (*group)->objectID()));
  };
  for (std::size_t index : chosen)
    for (const SyntheticFragment& fragment : spec.precursors[index].fragments) add(fragment.mz);
  const double span = spec.fragmentGrid.lastMz() - spec.fragmentGrid.firstMz;
  for (std::size_t made = 0, tries = 0; made < decoys && tries < 1000 * (decoys + 1); ++tries) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double mz = spec.fragmentGrid.firstMz + span * static_cast<double>(state >> 11) * 0x1.0p-53;
    if (nearAnyFragment(spec, mz)) continue;
    add(mz);
    ++made;
  }
  (*group)->addMarkerFragments(fragments);
  return group;
}

}  // namespace tessivane::testing
