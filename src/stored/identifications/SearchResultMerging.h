// SearchResultMerging - merging database search results into one target result.
//
// Every protein identification of a source either joins an identical protein of the target, or is
// added to the target: moved when the sources are deleted, copied otherwise. Inside an identical
// protein, every peptide identification of the source protein either matches an identical peptide
// of the target protein or is added under it, again moved or copied. Peptides are compared only
// inside identical proteins.
//
// Identity: proteins whose proteinAccession and proteinIDName both match; peptides whose sequence
// and variableModification match and whose charges (none counting as 0) are equal. A value of the
// target matches one of the source when both are present and equal, or when the target's is absent
// and the source's absent or empty (so an empty target value does not match an absent one).
// Candidates are looked up through an index of these values, never by a scan per object.
//
// Runs on the queue of the target's context; sources are fetched there by their IDs.
#pragma once

#include <span>

#include "platform/core/Error.h"

namespace tessivane {

class DatabaseSearchResult;
class ProteinID;

// Merges the sources into target, one source after the other, each saved on its own: a source
// given twice is merged once, and target itself among the sources is skipped (never deleted).
// With deletion each source is deleted after its proteins were handled (duplicates go with their
// source protein); without, the sources stay as they were and are turned into faults. A failed save
// does not stop the merge (its changes go with the next save that succeeds) but is answered, with
// every other failure, as one error once all sources were handled. The target's counters are left
// to the caller (refreshMembersCount).
[[nodiscard]] Expected<void> importDatabaseSearchResults(DatabaseSearchResult& target,
                                                         std::span<DatabaseSearchResult* const> sources,
                                                         bool withDeletion);

// Merges the peptides of source, a protein identical to target, into target: each one without an
// identical peptide in target is moved (or copied) under target and into target's result. With
// deletion source is deleted afterwards, taking along the peptides that matched and belong to it
// alone. Nothing for a null source; saves nothing.
[[nodiscard]] Expected<void> importProteinID(ProteinID& target, ProteinID* source, bool withDeletion);

}  // namespace tessivane
