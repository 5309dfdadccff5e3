// RuvTxtRootNaming - what becomes of the root object of a ruvTxt document once it has been read.
#include "exchange/RuvTxtRootNaming.h"

#include <string_view>

#include "stored/ChromatogramSpectrum.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {
namespace {

// A group listed in the library under its name.
template <typename Group>
std::optional<std::string> listedGroupName(ManagedObject& root) {
  // The entity's name does not prove the object's C++ class, so the cast decides; on a mismatch
  // nothing is marked and no name is reported.
  auto* group = dynamic_cast<Group*>(&root);
  if (group == nullptr) return std::nullopt;
  group->setObjectStoreMember(true);
  return group->name();
}

template <typename SpectrumClass>
std::optional<std::string> rootSpectrumName(ManagedObject& root) {
  // Spectra are only read here: unlike the groups above they are not marked as store members.
  auto* spectrum = dynamic_cast<SpectrumClass*>(&root);
  return spectrum != nullptr ? spectrum->spectrumName() : std::nullopt;
}

}  // namespace

std::optional<std::string> markAndNameImportedRoot(ManagedObject& root) {
  // An entity without a name is compared as "NSManagedObject", which matches no row below, so its
  // root is left unchanged and unnamed.
  const std::string_view entity = root.entity().name().empty() ? "NSManagedObject" : std::string_view(root.entity().name());
  // Names are compared exactly. A sub-entity does not take its parent's row, even where the cast
  // to the parent's class would succeed; it needs a branch of its own.
  if (entity == "DatabaseSearchResult") {
    auto* result = dynamic_cast<DatabaseSearchResult*>(&root);
    // The name is wrapped so that both branches are optionals; an object of this class therefore
    // always yields a value, even an empty one.
    return result != nullptr ? std::optional<std::string>(result->databaseSearchResultName()) : std::nullopt;
  }
  if (entity == "IonGroup") {
    auto* group = dynamic_cast<IonGroup*>(&root);
    return group != nullptr ? group->ionGroupName() : std::nullopt;
  }
  // This cannot go through listedGroupName, which reports name(), whereas this group is reported
  // by ionGroupName().
  if (entity == "NormIonGroup") {
    auto* group = dynamic_cast<NormIonGroup*>(&root);
    if (group == nullptr) return std::nullopt;
    group->setObjectStoreMember(true);
    return group->ionGroupName();
  }
  if (entity == "ProteinGroup") return listedGroupName<ProteinGroup>(root);
  if (entity == "DatabaseSearchJoin") return listedGroupName<DatabaseSearchJoin>(root);
  if (entity == "MolecularMarkerGroup") {
    // The recount has its own cast because listedGroupName repeats the class check; with another
    // class both steps do nothing.
    if (auto* group = dynamic_cast<MolecularMarkerGroup*>(&root)) group->refreshMembersCount();
    return listedGroupName<MolecularMarkerGroup>(root);
  }
  if (entity == "MarkerFragmentGroup") return listedGroupName<MarkerFragmentGroup>(root);
  if (entity == "MolecularReferenceGroup") return listedGroupName<MolecularReferenceGroup>(root);
  if (entity == "PrecursorListGroup") return listedGroupName<PrecursorListGroup>(root);
  if (entity == "SpectrumSingle") return rootSpectrumName<SpectrumSingle>(root);
  if (entity == "Spectrum") return rootSpectrumName<Spectrum>(root);
  if (entity == "ChromatogramSpectrum") return rootSpectrumName<ChromatogramSpectrum>(root);
  if (entity == "FragmentSpectrum") {
    auto* spectrum = dynamic_cast<FragmentSpectrum*>(&root);
    if (spectrum == nullptr) return std::nullopt;
    std::string name = "Fragment Spectrum " + spectrum->shortObjectDescription();
    // The name is written back to the object, replacing one set during the read, so that the
    // stored name and the reported one agree.
    spectrum->setSpectrumName(name);
    return name;
  }
  // A new root entity ends up here, unlisted and unnamed, until it gets a branch above.
  return std::nullopt;
}

}  // namespace tessivane
