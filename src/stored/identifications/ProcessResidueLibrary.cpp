// ProcessResidueLibrary - the residue library the identification entities read.
#include "stored/identifications/ProcessResidueLibrary.h"

#include <optional>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"

namespace tessivane {
namespace {

// Turns whatever library a caller can reach into a snapshot to read from. The delegate's library
// goes straight to snapshotOf, while a context is first asked for its services and stands for a
// null library without them. Every null library shares one empty snapshot, built once on first
// use.
std::shared_ptr<const ResidueLibrarySnapshot> snapshotOf(const ResidueLibrary* library) {
  if (library != nullptr) return library->snapshot();
  static const auto empty = std::make_shared<const ResidueLibrarySnapshot>();
  return empty;
}

}  // namespace

std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary(const ProcessServices& services) {
  return snapshotOf(services.delegate().residueLibrary());
}

std::shared_ptr<const ResidueLibrarySnapshot> processResidueLibrary(const ManagedObjectContext* context) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  return services ? processResidueLibrary(*services) : snapshotOf(nullptr);
}

}  // namespace tessivane
