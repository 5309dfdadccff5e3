// IdentificationIdentity - when two protein or two peptide identifications name the same thing,
// for joining and merging search results.
//
// A candidate C is compared with a reference R. Two string values match when C's is absent and R's
// absent or empty, or when both are present and equal character for character (an absent R value
// never matches a present C value, not even an empty one). Proteins compare proteinAccession, then
// proteinIDName; peptides sequence, then variableModification, then the integer charge (absent as
// 0). No other attribute takes part.
//
// The tests come in two forms with the same answers: a test of one candidate (identicalTest), for
// walks over candidates in array order, and indexes over a list of candidates that answer the first
// passing candidate in list order by hash lookups. Call on the queue of the objects' context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessivane {

class PeptideID;
class ProteinID;

using IdentityValue = std::optional<std::string>;

// Whether a candidate's value matches a reference's under the rule above.
bool identityValuesMatch(const IdentityValue& candidate, const IdentityValue& reference);
// The candidate values that a reference value matches: an absent one only an absent one, an empty
// one an absent or an empty one, any other value only itself.
std::vector<IdentityValue> candidateValuesMatching(const IdentityValue& reference);

// A test of a candidate at its index in a walk; a passing test sets stop when asked to stop after
// the first encounter.
template <typename T>
using IdentityTest = std::function<bool(const T& candidate, std::size_t index, bool& stop)>;

IdentityTest<ProteinID> proteinIDIdenticalTest(const ProteinID& reference, bool stopAfterFirstEncounter);
IdentityTest<PeptideID> peptideIDIdenticalTest(const PeptideID& reference, bool stopAfterFirstEncounter);

// The index of the first candidate that passes test, in order; none when none does.
template <typename T, typename Candidate>
std::optional<std::size_t> indexOfFirstPassing(const std::vector<Candidate*>& candidates, const IdentityTest<T>& test) {
  bool stop = false;
  for (std::size_t index = 0; index < candidates.size(); ++index)
    if (test(*candidates[index], index, stop)) return index;
  return std::nullopt;
}

struct ProteinIdentityKey {
  IdentityValue accession;
  IdentityValue name;
  friend bool operator==(const ProteinIdentityKey&, const ProteinIdentityKey&) = default;
};
struct PeptideIdentityKey {
  IdentityValue sequence;
  IdentityValue modification;
  std::int32_t charge = 0;
  friend bool operator==(const PeptideIdentityKey&, const PeptideIdentityKey&) = default;
};
struct ProteinIdentityKeyHash {
  std::size_t operator()(const ProteinIdentityKey& key) const noexcept;
};
struct PeptideIdentityKeyHash {
  std::size_t operator()(const PeptideIdentityKey& key) const noexcept;
};

ProteinIdentityKey proteinIdentityKey(const ProteinID& protein);
PeptideIdentityKey peptideIdentityKey(const PeptideID& peptide);

// Candidates by their identity values; each key answers its candidates in the order they were added.
template <typename Key, typename Hash, typename T>
class IdentityIndex {
public:
  IdentityIndex() = default;
  template <typename Candidate>
  explicit IdentityIndex(const std::vector<Candidate*>& candidates) {
    for (Candidate* candidate : candidates) add(candidate);
  }

  // Adds candidate after the candidates added before.
  void add(T* candidate);
  // The first candidate (in the order added) that the reference's identity test passes; nullptr for none.
  T* firstIdenticalTo(const T& reference) const;
  // Every candidate that passes, in the order added.
  std::vector<T*> allIdenticalTo(const T& reference) const;
  bool holdsIdenticalTo(const T& reference) const { return firstIdenticalTo(reference) != nullptr; }

private:
  using Entry = std::pair<std::size_t, T*>;  // position in the order added, candidate

  std::unordered_map<Key, std::vector<Entry>, Hash> candidates_;
  std::size_t added_ = 0;
};

using ProteinIdentityIndex = IdentityIndex<ProteinIdentityKey, ProteinIdentityKeyHash, ProteinID>;
using PeptideIdentityIndex = IdentityIndex<PeptideIdentityKey, PeptideIdentityKeyHash, PeptideID>;

extern template class IdentityIndex<ProteinIdentityKey, ProteinIdentityKeyHash, ProteinID>;
extern template class IdentityIndex<PeptideIdentityKey, PeptideIdentityKeyHash, PeptideID>;

}  // namespace tessivane
