// StoreDiagnostics - the diagnostic commands' reports on the store, as the lines they write to the
// log: the spectra and data points of a run, and the store environment of a stored object.
// Neither saves or changes anything. Main thread (the main context's queue).
#pragma once

#include <string>
#include <vector>

namespace tessivane {

class Chromatogram;
class ManagedObject;
class ManagedObjectContext;

class StoreDiagnostics {
public:
  // The number of spectra and fragment spectra of chromatogram with their points, and the points
  // of both. Each spectrum read turns back into a fault afterwards, unless it has unsaved changes,
  // which stay as they are. A fetch that fails counts as no spectra.
  static std::vector<std::string> countElements(ManagedObjectContext& context, Chromatogram& chromatogram);
  // Whether object has a context, the context a store coordinator, the coordinator a model (with
  // the names of its entities) and stores.
  static std::vector<std::string> testEnvironmentForManagedObject(const ManagedObject* object);
};

}  // namespace tessivane
