// IonQuantityTimes - the times at which ion quantities are normalised.
#include "stored/ions/IonQuantityTimes.h"

#include "platform/store/ManagedObjectContext.h"
#include "stored/IonGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/PeptideQuantityTimes.h"

namespace tessivane {

// Picks the time of a quantity in a fixed order. A volume whose object info is no IonReference
// goes to the peptides' answer; for an ion, the time kept in the quantification info comes first,
// and the ion found through its group comes last.
std::optional<QuantifiedObjectTime> IonQuantityTimes::timeOfQuantifiedObject(const IonVolume& volume,
                                                                             ManagedObjectContext& context) const {
  const auto* ion = std::get_if<IonReference>(&volume.objectInfo());
  if (ion == nullptr) return PeptideQuantityTimes::shared().timeOfQuantifiedObject(volume, context);
  const ArchiveValue::Dictionary& info = volume.quantificationInfo();
  // An entry that does not read as a number does not end the search: the ion's own time is tried
  // next.
  if (auto measured = info.find("retentionTime"); measured != info.end())
    if (std::optional<double> time = measured->second.doubleValue()) return QuantifiedObjectTime{*time, nullptr};
  if (!ion->groupID || !ion->objectID) return std::nullopt;
  auto* group = dynamic_cast<IonGroup*>(context.objectRegisteredForID(*ion->groupID));
  // The cast gives null both for no object and for an object of another class.
  if (group == nullptr) return std::nullopt;
  std::shared_ptr<ChromatographicIon> member = group->ionWith(ion->objectID);
  if (!member) return std::nullopt;
  return QuantifiedObjectTime{member->retentionTime(), nullptr};
}

const IonQuantityTimes& IonQuantityTimes::shared() {
  static const IonQuantityTimes times;
  return times;
}

}  // namespace tessivane
