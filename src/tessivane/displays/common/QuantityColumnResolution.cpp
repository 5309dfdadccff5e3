// QuantityColumnResolution - quantity columns resolved in the store.
#include "tessivane/displays/common/QuantityColumnResolution.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/PeptideIonVolumes.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"

namespace tessivane {

Chromatogram* ResolvedQuantityColumn::chromatogramObject() const { return chromatogram.as<Chromatogram>(); }

IonVolumeGroup* ResolvedQuantityColumn::ionVolumeGroupObject() const { return ionVolumeGroup.as<IonVolumeGroup>(); }

std::optional<ResolvedQuantityColumn> resolveQuantityColumn(std::string_view identifier, ManagedObjectContext& context,
                                                            const DatabaseSearchResult* result) {
  std::optional<QuantityColumnIdentifier> parsed = parseQuantityColumnIdentifier(identifier);
  const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (!parsed || parsed->kind != ChromatogramColumnKind::quantity || coordinator == nullptr) return std::nullopt;
  std::optional<ManagedObjectID> chromatogramID = coordinator->managedObjectIDForURIRepresentation(parsed->chromatogramURI);
  if (!chromatogramID) return std::nullopt;
  Expected<ManagedObject*> object = context.existingObjectWithID(*chromatogramID);
  auto* chromatogram = object ? dynamic_cast<Chromatogram*>(*object) : nullptr;
  if (chromatogram == nullptr) return std::nullopt;
  ResolvedQuantityColumn column{.chromatogram = chromatogram};
  if (parsed->referenceURI) {
    column.referenceID = coordinator->managedObjectIDForURIRepresentation(*parsed->referenceURI);
    if (column.referenceID)
      column.referenceKind = column.referenceID->entity().name() == ProteinGroup::entityName
                                 ? QuantityReferenceKind::proteinGroup
                                 : QuantityReferenceKind::molecularReferenceGroup;
  }
  if (result != nullptr) column.ionVolumeGroup = result->ionVolumeGroupForChromatogram(chromatogram);
  return column;
}

bool peptideCountsInColumn(const PeptideID& peptide, const ResolvedQuantityColumn& column) {
  if (column.referenceKind != QuantityReferenceKind::proteinGroup) return true;
  const Peptide* reference = peptide.referencePeptide();
  const Protein* protein = reference != nullptr ? reference->protein() : nullptr;
  const ProteinGroup* proteinGroup = protein != nullptr ? protein->proteinGroup() : nullptr;
  return proteinGroup != nullptr && proteinGroup->objectID() == column.referenceID;
}

std::shared_ptr<IonVolume> peptideIonVolumeInColumn(const PeptideID& peptide, const ResolvedQuantityColumn& column) {
  IonVolumeGroup* group = column.ionVolumeGroupObject();
  if (group == nullptr || column.chromatogramObject() == nullptr) return nullptr;
  switch (column.referenceKind) {
    case QuantityReferenceKind::none:
      return peptideIonVolume(group, peptide.objectID(), std::nullopt);
    case QuantityReferenceKind::molecularReferenceGroup:
      return peptideIonVolume(group, peptide.objectID(), column.referenceID);
    case QuantityReferenceKind::proteinGroup:
      // Reference quantities of protein groups are stored under the reference peptide.
      if (!peptideCountsInColumn(peptide, column)) return nullptr;
      return peptideIonVolume(group, peptide.objectID(), peptide.referencePeptide()->objectID());
  }
  return nullptr;
}

QuantityCellFacts quantityCellFactsOf(const IonVolume* volume) {
  if (volume == nullptr) return {};
  return QuantityCellFacts{.hasVolume = true,
                           .acceptableQuality = volume->acceptableQuality(),
                           .isNormalized = volume->isNormalized(),
                           .hasNormalisedCounterpart = volume->normIonVolume() != nullptr,
                           .value = volume->normalizedValue()};
}

std::optional<QuantityReferenceOfColumn> quantityReferenceOf(const PeptideID& peptide, const ResolvedQuantityColumn& column) {
  QuantityReferenceOfColumn reference;
  if (column.referenceKind == QuantityReferenceKind::molecularReferenceGroup && column.referenceID) {
    if (ManagedObjectContext* context = peptide.managedObjectContext())
      if (Expected<ManagedObject*> found = context->existingObjectWithID(*column.referenceID);
          found && dynamic_cast<MolecularReferenceGroup*>(*found) != nullptr)
        reference.group = ManagedObjectHandle(*found);
    if (reference.group.get() == nullptr) return std::nullopt;
  } else if (column.referenceKind == QuantityReferenceKind::proteinGroup) {
    reference.referencePeptide = ManagedObjectHandle(peptide.referencePeptide());
  }
  return reference;
}

}  // namespace tessivane
