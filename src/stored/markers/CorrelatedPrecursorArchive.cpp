// CorrelatedPrecursorArchive - the archive of a precursor list's ordered candidates.
#include "stored/markers/CorrelatedPrecursorArchive.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {
// Writes a list of candidates as one keyed archive and reads it back. The root is a plain array of
// candidates in list order. Reading is limited twice, by the type names allowed here and by a
// registry holding one decoder, and both use the candidate's type name. The root and each member
// are then checked before anything is returned.
constexpr std::string_view correlatedPrecursorTypeNames[] = {CorrelatedPrecursor::typeName};
}

const ArchiveRegistry& correlatedPrecursorArchiveRegistry() {
  struct CandidateRegistry {
    ArchiveRegistry registry;
    CandidateRegistry() {
      registry.registerType(std::string(CorrelatedPrecursor::typeName), &CorrelatedPrecursor::decodeWithCoder);
    }
  };
  // Built on the first call and kept for the rest of the process, so the returned reference stays
  // valid; C++ makes this initialization thread-safe.
  static const CandidateRegistry instance;
  return instance.registry;
}

Data archivedCorrelatedPrecursors(const CorrelatedPrecursorArray& candidates) {
  ArchiveValue::Array list;
  list.reserve(candidates.size());
  // Null entries are dropped: {a, null, b} is archived as two candidates.
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : candidates)
    if (candidate) list.emplace_back(candidate);
  return KeyedArchiver::archivedData(ArchiveValue(std::move(list)));
}

Expected<CorrelatedPrecursorArray> unarchivedCorrelatedPrecursors(std::span<const std::uint8_t> bytes) {
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(
      bytes, AllowedTypes(std::span<const std::string_view>(correlatedPrecursorTypeNames)),
      correlatedPrecursorArchiveRegistry());
  if (!root) return unexpected(root.error());
  const ArchiveValue::Array* list = root->arrayValue();
  if (list == nullptr) return unexpected(Error::malformedInput("correlated precursors: the archive's root is not a list"));
  CorrelatedPrecursorArray candidates;
  candidates.reserve(list->size());
  for (const ArchiveValue& element : *list) {
    // One member that yields no candidate fails the whole list, so a caller never gets a silently
    // shortened one.
    std::shared_ptr<CorrelatedPrecursor> candidate = element.objectAs<CorrelatedPrecursor>();
    if (!candidate) return unexpected(Error::malformedInput("correlated precursors: a member is not a candidate"));
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

}  // namespace tessivane
