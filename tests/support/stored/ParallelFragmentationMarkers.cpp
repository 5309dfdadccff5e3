// ParallelFragmentationMarkers - the marker fragment group of a parallel-fragmentation run (the
// fragments of chosen precursors, then decoys), and its marker group.
#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane::testing {
namespace {

// Decoys keep this far from every fragment of the run.
constexpr double decoyDistance = 0.5;

// Looks at fragments of precursors and interferers in every window and at every time, so a decoy
// stays clear even of ions it would never share a spectrum with. The comparison is strict: a
// fragment at 512.27 rules out 512.00 but not 513.00.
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
    // Advances the caller's state once per byte. Decoy m/z values are drawn from the same state,
    // so adding or moving a call changes every UUID and decoy that follows.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the top byte because the low bits of a generator modulo a power of two repeat after
    // short periods.
    bytes[i] = static_cast<std::uint8_t>(state >> 56);
  }
  // Sets the version nibble to 4 and, below, the two variant bits to binary 10, as a random UUID
  // has them: a byte 0xFF becomes 0x4F here and 0xBF there.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

// A fragment m/z within the fragment grid that no ion of the run has; none after many tries.
std::optional<double> decoyFragmentMZ(const ParallelFragmentationRunSpec& spec, std::uint64_t& state) {
  const double span = spec.fragmentGrid.lastMz() - spec.fragmentGrid.firstMz;
  // Bounded, because fragments less than 1 apart across the whole grid would leave no place to
  // find; the callers then simply go without that decoy.
  for (std::size_t tries = 0; tries < 1000; ++tries) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps 53 bits, as many as a double holds exactly, and the factor scales them to
    // [0, 1), so the candidate falls within the span of the grid.
    const double mz = spec.fragmentGrid.firstMz + span * static_cast<double>(state >> 11) * 0x1.0p-53;
    if (!nearAnyFragment(spec, mz)) return mz;
  }
  return std::nullopt;
}

}  // namespace

// Puts the fragments of all chosen precursors into one group, in the order of the indexes,
// followed by the decoys. An index given twice adds its fragments twice, under different UUIDs.
// The context is not saved here.
Expected<MarkerFragmentGroup*> makeParallelFragmentationMarkers(ManagedObjectContext& context,
                                                                const ParallelFragmentationRunSpec& spec,
                                                                const std::vector<std::size_t>& chosen,
                                                                std::size_t decoys, const std::string& name) {
  // Checks all indexes before the first insertion, so a bad one leaves the context without a
  // half-made group.
  for (std::size_t index : chosen)
    if (index >= spec.precursors.size())
      return unexpected(Error::invalidArgument(
          fmt::format("marker fragments: precursor {} of a run of {}", index, spec.precursors.size())));
  Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  if (!group) return group;
  (*group)->setName(name);
  // The constant differs from the one in makeParallelFragmentationMarkerGroup, so both functions
  // can work from one spec without drawing the same sequence.
  std::uint64_t state = spec.seed ^ 0x6D61726B657273ull;
  MarkerFragmentSet fragments;
  auto add = [&](double mz) {
    fragments.push_back(std::make_shared<MarkerFragment>(mz, &context, seededUuid(state), (*group)->objectID()));
  };
  for (std::size_t index : chosen)
    for (const SyntheticFragment& fragment : spec.precursors[index].fragments) add(fragment.mz);
  // The number of decoys is an upper limit, since a failed search adds nothing. Decoys are
  // compared with the run's fragments, not with each other, so two of them may lie close together.
  for (std::size_t made = 0; made < decoys; ++made)
    if (std::optional<double> mz = decoyFragmentMZ(spec, state)) add(*mz);
  (*group)->addMarkerFragments(fragments);
  return group;
}

// Unlike the single group above, each chosen precursor gets a marker and a fragment group of its
// own, with its own decoys.
Expected<MolecularMarkerGroup*> makeParallelFragmentationMarkerGroup(ManagedObjectContext& context,
                                                                     const ParallelFragmentationRunSpec& spec,
                                                                     const std::vector<std::size_t>& chosen,
                                                                     std::size_t decoysPerMarker,
                                                                     const std::string& name) {
  for (std::size_t index : chosen)
    if (index >= spec.precursors.size())
      return unexpected(Error::invalidArgument(
          fmt::format("marker group: precursor {} of a run of {}", index, spec.precursors.size())));
  Expected<MolecularMarkerGroup*> group = context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  if (!group) return group;
  (*group)->setName(name);
  // One state runs through all markers, so the UUIDs and decoys of a marker depend on the indexes
  // that come before it in the list.
  std::uint64_t state = spec.seed ^ 0x67726F7570ull;
  for (std::size_t index : chosen) {
    const ElutingPrecursor& precursor = spec.precursors[index];
    Expected<MolecularMarker*> marker = context.insertNewObject<MolecularMarker>("MolecularMarker");
    if (!marker) return unexpected(marker.error());
    Expected<MarkerFragmentGroup*> fragmentGroup = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!fragmentGroup) return unexpected(fragmentGroup.error());
    (*marker)->setMarkerFragmentGroup(*fragmentGroup);
    (*marker)->setName(fmt::format("Precursor {}", index));
    (*marker)->setMzValue(precursor.mz);
    (*marker)->setCharge(precursor.charge);
    (*marker)->setElutionTime(precursor.apexTime);
    MarkerFragmentSet fragments;
    // Made anew for each marker, because it captures that marker's fragment group and list.
    auto add = [&](double mz) {
      fragments.push_back(std::make_shared<MarkerFragment>(mz, &context, seededUuid(state), (*fragmentGroup)->objectID()));
    };
    for (const SyntheticFragment& fragment : precursor.fragments) add(fragment.mz);
    for (std::size_t made = 0; made < decoysPerMarker; ++made)
      if (std::optional<double> mz = decoyFragmentMZ(spec, state)) add(*mz);
    (*fragmentGroup)->addMarkerFragments(fragments);
    if (Expected<void> added = (*group)->mutableMolecularMarkers().insert(*marker); !added)
      return unexpected(added.error());
  }
  return group;
}

}  // namespace tessivane::testing
