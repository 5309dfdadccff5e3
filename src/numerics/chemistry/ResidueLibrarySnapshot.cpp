// ResidueLibrarySnapshot - the residue library as it stood at one moment.
#include "numerics/chemistry/ResidueLibrarySnapshot.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include <fmt/core.h>

#include "numerics/chemistry/ResidueSequence.h"

namespace tessivane {
namespace {

// Copies four residue lists and, once in the constructor, derives the lookup tables that the later
// const queries read. The order matters there: the copies come first, then activeCodes_, then
// allResiduesWithCodes_, and last the set of written codes and the map from code to residue, which
// are filled from the two before them. Sequence queries hand the active codes and that map to
// parseResidueSequence; the mass queries add up the residues it answers and one water.
constexpr double snapshotMonoisotopicWaterMass = 18.010565;
constexpr double snapshotAverageWaterMass = 18.015;

bool hasNonEmptyResidueCode(const Residue& residue) {
  std::optional<std::string> code = residue.code();
  return code && !code->empty();
}

// The cast is unchecked, so detachedCopy must answer an object that really is a T; a plain Residue
// answered for a ModifiedResidue would be undefined behaviour once used. Elements must not be
// null.
template <typename T>
std::vector<std::shared_ptr<T>> detachedCopies(const std::vector<std::shared_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> copies;
  copies.reserve(list.size());
  for (const std::shared_ptr<T>& residue : list) copies.push_back(std::static_pointer_cast<T>(residue->detachedCopy()));
  return copies;
}

ModifiedResidues groupsWithCodes(const ModifiedResidues& groups) {
  ModifiedResidues result;
  std::ranges::copy_if(groups, std::back_inserter(result), [](const auto& group) { return hasNonEmptyResidueCode(*group); });
  return result;
}

// Residues that share a descriptor end up under one key in list order: the standard "Spho" and
// "Tpho" both sit under "Phospho (ST)". Residues with no descriptor or an empty one are left out.
ResidueLibrarySnapshot::DescriptorTable descriptorTableOf(const ModifiedResidues& residues) {
  ResidueLibrarySnapshot::DescriptorTable table;
  for (const std::shared_ptr<ModifiedResidue>& residue : residues) {
    std::optional<std::string> descriptor = residue->descriptor();
    if (descriptor && !descriptor->empty()) table[*descriptor].push_back(residue);
  }
  return table;
}

// List order decides, and masses are not added up: with "H" before "Acetylation" and both active,
// the answer is the mass of "H" alone.
MassValue firstActiveGroupMass(const ModifiedResidues& groups) {
  auto active = std::ranges::find_if(groups, [](const auto& group) { return group->active(); });
  if (active == groups.end()) return {};
  return {singlePrecision((*active)->monoisotopicMass()), singlePrecision((*active)->averageMass())};
}

// Stores codes in their written form: "P" goes to shortCodes as it is, "Mox" to longCodes as
// "(Mox)". SequenceScanner::readLongCode compares against the same parenthesised form, so the two
// must change together.
void appendActiveCode(ActiveCodes& codes, const Residue& residue) {
  std::optional<std::string> code = residue.code();
  if (!code || code->empty()) return;
  if (isShortCode(*code))
    codes.shortCodes.push_back(*code);
  else
    codes.longCodes.push_back(fmt::format("({})", *code));
}

}  // namespace

ResidueLibrarySnapshot::ResidueLibrarySnapshot(const Residues& residues, const ModifiedResidues& modifiedResidues,
                                               const ModifiedResidues& nTerminalResidues,
                                               const ModifiedResidues& cTerminalResidues)
    : residues_(detachedCopies(residues)),
      modifiedResidues_(detachedCopies(modifiedResidues)),
      nTerminalResidues_(detachedCopies(nTerminalResidues)),
      cTerminalResidues_(detachedCopies(cTerminalResidues)) {
  for (const auto& residue : residues_)
    if (residue->active()) appendActiveCode(activeCodes_, *residue);
  for (const auto& residue : modifiedResidues_)
    if (residue->active()) appendActiveCode(activeCodes_, *residue);
  // Terminal groups skip the active() test of the loops above; with it, a sequence holding the
  // code of an inactive group would answer an error.
  for (const auto& group : nTerminalResidues_) appendActiveCode(activeCodes_, *group);
  for (const auto& group : cTerminalResidues_) appendActiveCode(activeCodes_, *group);

  allResiduesWithCodes_ = residues_;
  allResiduesWithCodes_.insert(allResiduesWithCodes_.end(), modifiedResidues_.begin(), modifiedResidues_.end());
  for (const ModifiedResidues* groups : {&nTerminalResidues_, &cTerminalResidues_}) {
    for (const auto& group : *groups)
      if (hasNonEmptyResidueCode(*group)) allResiduesWithCodes_.push_back(group);
  }
  activeWrittenCodes_.insert(activeCodes_.shortCodes.begin(), activeCodes_.shortCodes.end());
  activeWrittenCodes_.insert(activeCodes_.longCodes.begin(), activeCodes_.longCodes.end());
  // try_emplace keeps the entry already present, so for a duplicate code the earliest residue
  // wins: a plain one before a modified one, an N-terminal group before a C-terminal one. Activity
  // is not considered here; activeCodes_ is what limits sequences to active residues.
  for (const std::shared_ptr<Residue>& residue : allResiduesWithCodes_)
    if (std::optional<std::string> code = residue->code()) firstResidueByCode_.try_emplace(*code, residue);
}

bool ResidueLibrarySnapshot::isActiveCode(std::string_view writtenCode) const {
  return activeWrittenCodes_.contains(writtenCode);
}

// May answer an inactive residue. The raw pointer does not keep the residue alive, so it must not
// be used after the snapshot is gone unless a shared pointer to the residue is held elsewhere.
const Residue* ResidueLibrarySnapshot::firstResidueWithCode(std::string_view code) const {
  auto found = firstResidueByCode_.find(code);
  return found != firstResidueByCode_.end() ? found->second.get() : nullptr;
}

ModifiedResidues ResidueLibrarySnapshot::nTerminalResiduesWithCodes() const { return groupsWithCodes(nTerminalResidues_); }
ModifiedResidues ResidueLibrarySnapshot::cTerminalResiduesWithCodes() const { return groupsWithCodes(cTerminalResidues_); }

// The table is built anew on each call, so a caller that needs it repeatedly should keep it; the
// residues in it are still the snapshot's own.
ResidueLibrarySnapshot::DescriptorTable ResidueLibrarySnapshot::nTerminalDescriptors() const {
  return descriptorTableOf(nTerminalResidues_);
}
ResidueLibrarySnapshot::DescriptorTable ResidueLibrarySnapshot::cTerminalDescriptors() const {
  return descriptorTableOf(cTerminalResidues_);
}
ResidueLibrarySnapshot::DescriptorTable ResidueLibrarySnapshot::modifiedResiduesDescriptors() const {
  return descriptorTableOf(modifiedResidues_);
}

MassValue ResidueLibrarySnapshot::activeNTerminalMass() const { return firstActiveGroupMass(nTerminalResidues_); }
MassValue ResidueLibrarySnapshot::activeCTerminalMass() const { return firstActiveGroupMass(cTerminalResidues_); }

ParsedSequence ResidueLibrarySnapshot::residuesFromSequence(std::string_view sequence) const {
  return parseResidueSequence(sequence, activeCodes_, [this](std::string_view code) -> std::shared_ptr<Residue> {
    auto found = firstResidueByCode_.find(code);
    return found != firstResidueByCode_.end() ? found->second : nullptr;
  });
}

SequenceMass ResidueLibrarySnapshot::monoIsotopicMassFromSequence(std::string_view sequence) const {
  return massFromSequence(sequence, MassKind::monoisotopic, snapshotMonoisotopicWaterMass);
}

SequenceMass ResidueLibrarySnapshot::averageMassFromSequence(std::string_view sequence) const {
  return massFromSequence(sequence, MassKind::average, snapshotAverageWaterMass);
}

// Symbols without a residue add nothing, and water is added once whatever the length: an empty
// sequence weighs 18.010565 monoisotopic, and "PG" with the standard masses about 97.05276 +
// 57.02146 + 18.010565 = 172.084785.
SequenceMass ResidueLibrarySnapshot::massFromSequence(std::string_view sequence, MassKind kind, double waterMass) const {
  ParsedSequence parsed = residuesFromSequence(sequence);
  const double residueSum = std::accumulate(parsed.residues.begin(), parsed.residues.end(), 0.0,
                                            [&](double sum, const auto& residue) { return sum + residue->mass(kind); });
  return SequenceMass{residueSum + waterMass, std::move(parsed.error)};
}

}  // namespace tessivane
