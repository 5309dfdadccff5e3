// QuantityColumnResolution - what a quantity column of a result table stands for in the store: its
// chromatogram and reference object, resolved from the column's identifier in the displays' main
// context, and the quantity of a peptide identification in it.
//
// A chromatogram that is gone, of another store or of another entity resolves to none, and the
// column shows no values then; the reference object is named by ID only (never fetched), except
// that its entity tells a protein group from a molecular reference group. Resolved objects are kept
// by guarded handles, so a column resolved before a deletion answers nothing rather than a dangling
// object. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/common/rules/QuantityCellStyle.h"
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchResult;
class IonVolume;
class IonVolumeGroup;
class ManagedObjectContext;
class PeptideID;

struct ResolvedQuantityColumn {
  ManagedObjectHandle chromatogram{};
  std::optional<ManagedObjectID> referenceID{};
  QuantityReferenceKind referenceKind = QuantityReferenceKind::none;
  // The search result's ion volume group for the chromatogram when the column was resolved.
  ManagedObjectHandle ionVolumeGroup{};

  Chromatogram* chromatogramObject() const;
  IonVolumeGroup* ionVolumeGroupObject() const;
  bool isPlain() const { return referenceKind == QuantityReferenceKind::none; }
};

// The column named by identifier, for the quantities of result; none when the identifier names no
// quantity column or its chromatogram cannot be found in context.
std::optional<ResolvedQuantityColumn> resolveQuantityColumn(std::string_view identifier, ManagedObjectContext& context,
                                                            const DatabaseSearchResult* result);

// Whether peptide has a place in column: always, but in a protein group column only when its
// reference peptide's protein belongs to that group.
bool peptideCountsInColumn(const PeptideID& peptide, const ResolvedQuantityColumn& column);

// The quantity of peptide in column: its plain quantity, its quantity for the molecular reference
// group, or, in a protein group column, the quantity stored under its reference peptide when that
// peptide's protein belongs to the group; nullptr for none. Looked up in the group resolved with
// the column (one index lookup), as PeptideID::ionVolumeFor finds it.
std::shared_ptr<IonVolume> peptideIonVolumeInColumn(const PeptideID& peptide, const ResolvedQuantityColumn& column);

// What a quantity shown from column is stored under: the column's molecular reference group, or in
// a protein group column the peptide's reference peptide (an empty handle when it has none); none
// when the column's molecular reference group is gone or is of another entity.
struct QuantityReferenceOfColumn {
  ManagedObjectHandle group{};
  ManagedObjectHandle referencePeptide{};
};
std::optional<QuantityReferenceOfColumn> quantityReferenceOf(const PeptideID& peptide, const ResolvedQuantityColumn& column);

// What the cell of a quantity shows: presence, quality, normalisation and the value.
QuantityCellFacts quantityCellFactsOf(const IonVolume* volume);

}  // namespace tessivane
