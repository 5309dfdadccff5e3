// StoreDiagnostics - what the diagnostic commands log about the store.
#include "tessivane/application/StoreDiagnostics.h"

#include <cstdint>

#include <fmt/core.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// Gathers facts about the store and returns them as text lines, leaving the logging to the caller.
// For a run, the same counting helper is used twice, with a different entity and relationship each
// time, and its pairs of numbers are then added up. For a single object, the report follows the
// chain from object to context to coordinator, and each missing link is reported as a line instead
// of ending the report.
struct SpectrumCount {
  std::int64_t spectra = 0;
  std::int64_t points = 0;
};

SpectrumCount countSpectra(ManagedObjectContext& context, std::string_view entityName, std::string_view format,
                           Chromatogram& chromatogram) {
  SpectrumCount count;
  // The run itself is the argument for %@, so the fetch matches on the relationship to this
  // object. A predicate that cannot be built returns the zero count, just as a failed fetch does.
  Expected<Predicate> predicate = Predicate::withFormat(format, {&chromatogram});
  if (!predicate) return count;
  FetchRequest request;
  request.entityName = std::string(entityName);
  request.predicate = std::move(*predicate);
  Expected<ObjectList> spectra = context.executeFetchRequest(request);
  if (!spectra) return count;
  for (ManagedObject* object : *spectra) {
    // The fetch delivers generic managed objects; one that is not a SpectrumSingle adds to neither
    // number.
    const auto* spectrum = dynamic_cast<const SpectrumSingle*>(object);
    if (spectrum == nullptr) continue;
    ++count.spectra;
    // The points are counted before the refresh below, which would otherwise discard what this
    // call has just read.
    count.points += static_cast<std::int64_t>(numberOfPoints(*spectrum));
    // What was read for the count goes again; unsaved changes are the user's and stay.
    if (!object->hasChanges()) ignoreResult(context.refreshObject(object), "an object of this context");
  }
  return count;
}

}  // namespace

std::vector<std::string> StoreDiagnostics::countElements(ManagedObjectContext& context, Chromatogram& chromatogram) {
  const SpectrumCount spectra = countSpectra(context, Spectrum::entityName, "chromatogramNative == %@", chromatogram);
  const SpectrumCount fragments =
      countSpectra(context, FragmentSpectrum::entityName, "precursorChromatogram == %@", chromatogram);
  // The last line adds the points of both kinds: 5000 points in spectra and 800 in fragment
  // spectra give 5800.
  return {
      fmt::format("Number of spectra: {} , total number of points: {}", spectra.spectra, spectra.points),
      fmt::format("Number of fragment spectra: {}, total number of points: {}", fragments.spectra, fragments.points),
      fmt::format("Total number of points: {}", spectra.points + fragments.points),
  };
}

std::vector<std::string> StoreDiagnostics::testEnvironmentForManagedObject(const ManagedObject* object) {
  std::vector<std::string> lines;
  // Each pointer is taken from the one before only if that one exists, so a null object is
  // allowed: it gives the four lines for no context, no coordinator, no model and no stores.
  ManagedObjectContext* context = object != nullptr ? object->managedObjectContext() : nullptr;
  lines.emplace_back(context != nullptr ? "Managed object context present." : "No context.");
  PersistentStoreCoordinator* coordinator = context != nullptr ? context->persistentStoreCoordinator() : nullptr;
  lines.emplace_back(coordinator != nullptr ? "Store coordinator present." : "No store coordinator.");
  // The model is reached through the coordinator, so without a coordinator no entity names can be
  // listed.
  if (coordinator != nullptr) {
    lines.emplace_back("Object model present: ");
    for (const EntityDescription* entity : coordinator->managedObjectModel().entities())
      lines.push_back(fmt::format("Name of entitiy: {}", entity->name()));
  } else {
    lines.emplace_back("No object model.");
  }
  // A coordinator holds at most one store.
  const std::size_t stores = coordinator != nullptr && coordinator->persistentStore() != nullptr ? 1 : 0;
  lines.push_back(stores > 0 ? fmt::format("Stores present. Number of stores:{}", stores) : std::string("No stores"));
  return lines;
}

}  // namespace tessivane
