// IsotopeIonContainer - what the isotope distribution window reads of its ion container (a marker
// group, search result, search group or protein group): its chromatograms, one each, and the value
// its ions sort by, (m/z - 1) x charge with the m/z and charge each kind keeps.
#pragma once

#include <optional>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class ManagedObject;
class ManagedObjectContext;

struct IsotopeIonContainer {
  // Whether container is one of the four kinds.
  static bool isIonContainer(const ManagedObject* container);
  // The chromatograms of container, each once (in no defined order); none for another object.
  static std::vector<Chromatogram*> chromatograms(const ManagedObject* container);
  // The sort value of the ion with ionID in context; none when the ion is gone (deleted or never
  // stored) or is not of the container's kind.
  static std::optional<double> ionSortValue(const ManagedObject* container, ManagedObjectContext& context,
                                            const ManagedObjectID& ionID);
};

}  // namespace tessivane
