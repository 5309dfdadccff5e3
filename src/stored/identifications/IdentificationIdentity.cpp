// IdentificationIdentity - when two protein or two peptide identifications name the same thing.
#include "stored/identifications/IdentificationIdentity.h"

#include <algorithm>
#include <string_view>

#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Decides whether two identifications name the same thing, by a pairwise test and by a hash index
// that must agree with it. The index files each candidate under one key and looks a reference up
// under every key that would match it. The rule is not symmetric: a candidate without a value
// matches an empty reference, but an empty candidate does not match a reference without a value.
// Swapping the two sides therefore changes the answer.
std::size_t combinedHash(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t identityValueHash(const IdentityValue& value) {
  // A missing value has a fixed hash of its own, since missing and empty are different keys.
  return value ? std::hash<std::string_view>{}(*value) : 0x51ed270b27c6a1d3ULL;
}

bool proteinsMatch(const ProteinID& candidate, const ProteinID& reference) {
  return identityValuesMatch(candidate.proteinAccession(), reference.proteinAccession()) &&
         identityValuesMatch(candidate.proteinIDName(), reference.proteinIDName());
}

bool peptidesMatch(const PeptideID& candidate, const PeptideID& reference) {
  // A missing charge counts as 0 on both sides, and peptideIdentityKey does the same, so test and
  // index agree.
  return identityValuesMatch(candidate.sequence(), reference.sequence()) &&
         identityValuesMatch(candidate.variableModification(), reference.variableModification()) &&
         candidate.charge().value_or(0) == reference.charge().value_or(0);
}

template <typename T>
IdentityTest<T> identicalTest(const T& reference, bool stopAfterFirstEncounter, bool (*matches)(const T&, const T&)) {
  // The test keeps a reference to the identification it compares with, which must outlive it. The
  // stop flag is set on a match only and is otherwise left as the caller passed it.
  return [&reference, stopAfterFirstEncounter, matches](const T& candidate, std::size_t, bool& stop) {
    if (!matches(candidate, reference)) return false;
    if (stopAfterFirstEncounter) stop = true;
    return true;
  };
}

// Links an identification type to its keys: "of" gives the one key a candidate is filed under,
// "matching" gives all keys a reference has to be looked up under.
template <typename T> struct IdentityKeys;
template <> struct IdentityKeys<ProteinID> {
  static ProteinIdentityKey of(const ProteinID& protein) { return proteinIdentityKey(protein); }
  static std::vector<ProteinIdentityKey> matching(const ProteinID& reference) {
    std::vector<ProteinIdentityKey> keys;
    // Every combination is needed, because each field varies by itself. An empty accession with
    // the name "X" gives two keys, missing and empty accession each with "X"; with both fields
    // empty there are four.
    for (IdentityValue& accession : candidateValuesMatching(reference.proteinAccession()))
      for (IdentityValue& name : candidateValuesMatching(reference.proteinIDName())) keys.push_back({accession, name});
    return keys;
  }
};
template <> struct IdentityKeys<PeptideID> {
  static PeptideIdentityKey of(const PeptideID& peptide) { return peptideIdentityKey(peptide); }
  static std::vector<PeptideIdentityKey> matching(const PeptideID& reference) {
    std::vector<PeptideIdentityKey> keys;
    // The charge adds no further keys, because a missing one has already become 0.
    const std::int32_t charge = reference.charge().value_or(0);
    for (IdentityValue& sequence : candidateValuesMatching(reference.sequence()))
      for (IdentityValue& modification : candidateValuesMatching(reference.variableModification()))
        keys.push_back({sequence, modification, charge});
    return keys;
  }
};

}  // namespace

bool identityValuesMatch(const IdentityValue& candidate, const IdentityValue& reference) {
  // This is the lopsided part of the rule: a candidate without a value accepts a reference that is
  // missing or empty.
  if (!candidate) return !reference || reference->empty();
  return reference && *reference == *candidate;
}

// Lists exactly the candidate values that identityValuesMatch accepts for this reference. The two
// must change together, or the index and the pairwise tests would give different answers.
std::vector<IdentityValue> candidateValuesMatching(const IdentityValue& reference) {
  if (!reference) return {std::nullopt};
  if (reference->empty()) return {std::nullopt, std::string()};
  return {reference};
}

IdentityTest<ProteinID> proteinIDIdenticalTest(const ProteinID& reference, bool stopAfterFirstEncounter) {
  return identicalTest<ProteinID>(reference, stopAfterFirstEncounter, &proteinsMatch);
}

IdentityTest<PeptideID> peptideIDIdenticalTest(const PeptideID& reference, bool stopAfterFirstEncounter) {
  return identicalTest<PeptideID>(reference, stopAfterFirstEncounter, &peptidesMatch);
}

std::size_t ProteinIdentityKeyHash::operator()(const ProteinIdentityKey& key) const noexcept {
  return combinedHash(identityValueHash(key.accession), identityValueHash(key.name));
}

std::size_t PeptideIdentityKeyHash::operator()(const PeptideIdentityKey& key) const noexcept {
  const std::size_t seed = combinedHash(identityValueHash(key.sequence), identityValueHash(key.modification));
  return combinedHash(seed, std::hash<std::int32_t>{}(key.charge));
}

ProteinIdentityKey proteinIdentityKey(const ProteinID& protein) {
  return {protein.proteinAccession(), protein.proteinIDName()};
}

PeptideIdentityKey peptideIdentityKey(const PeptideID& peptide) {
  return {peptide.sequence(), peptide.variableModification(), peptide.charge().value_or(0)};
}

template <typename Key, typename Hash, typename T>
void IdentityIndex<Key, Hash, T>::add(T* candidate) {
  if (candidate == nullptr) return;
  // The running number records the order of adding across all keys. The key is computed now, so an
  // identification whose fields change later is still found under its old values.
  candidates_[IdentityKeys<T>::of(*candidate)].emplace_back(added_++, candidate);
}

template <typename Key, typename Hash, typename T>
T* IdentityIndex<Key, Hash, T>::firstIdenticalTo(const T& reference) const {
  const Entry* first = nullptr;
  for (const Key& key : IdentityKeys<T>::matching(reference)) {
    auto found = candidates_.find(key);
    if (found == candidates_.end()) continue;
    // Entries are appended in rising order, so the front one is the earliest under its key. A list
    // exists only once something was added to it, so it is not empty.
    const Entry& entry = found->second.front();
    // The earliest candidate over all keys wins: for an empty reference, an empty candidate added
    // as number 2 comes before one without a value added as number 5.
    if (first == nullptr || entry.first < first->first) first = &entry;
  }
  return first != nullptr ? first->second : nullptr;
}

template <typename Key, typename Hash, typename T>
std::vector<T*> IdentityIndex<Key, Hash, T>::allIdenticalTo(const T& reference) const {
  std::vector<Entry> entries;
  for (const Key& key : IdentityKeys<T>::matching(reference)) {
    auto found = candidates_.find(key);
    if (found != candidates_.end()) entries.insert(entries.end(), found->second.begin(), found->second.end());
  }
  // The entries arrive grouped by key; sorting by number restores the order in which they were
  // added.
  std::ranges::sort(entries, {}, &Entry::first);
  std::vector<T*> identical;
  identical.reserve(entries.size());
  for (const Entry& entry : entries) identical.push_back(entry.second);
  return identical;
}

// The member templates are defined in this source file, so other files can link against these two
// instances only. A further type needs its own IdentityKeys and a line here.
template class IdentityIndex<ProteinIdentityKey, ProteinIdentityKeyHash, ProteinID>;
template class IdentityIndex<PeptideIdentityKey, PeptideIdentityKeyHash, PeptideID>;

}  // namespace tessivane
