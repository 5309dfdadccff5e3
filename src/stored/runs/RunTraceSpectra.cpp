// RunTraceSpectra - a run's MS1 spectra as its traces read them, from one shared fetch.
#include "stored/runs/RunTraceSpectra.h"

#include <fmt/format.h>

#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

// Gathers what the traces of one run need of its spectra into parallel lists, where one index
// means the same spectrum in each. fetchShared asks the context's store for the value under a key
// made from the run's ID; the function it passes along fetches the rows in time order, fills the
// lists and checks the links between neighbours on the way.
constexpr std::string_view idKey = "objectID";

// The run's spectra of every kind: a row's object ID names the entity of its own.
Expected<std::vector<FetchedDictionary>> spectrumRows(Chromatogram& run) {
  FetchRequest request;
  request.entityName = Spectrum::entityName;
  request.predicate = Predicate::keyPath(SpectrumSingle::Keys::chromatogramNative, PredicateOperator::equalTo, &run);
  // The link check in fetchTraceSpectra compares each row with the one before it, so it depends on
  // this order.
  request.sortDescriptors = {SortDescriptor{std::string(Spectrum::Keys::startX2)}};
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = StoredSpectrumFile::propertiesToFetch();
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID(std::string(idKey)));
  request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(Spectrum::Keys::startX2)));
  request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(Spectrum::Keys::formerSpectrum)));
  request.affectedStoreIdentifier = run.objectID().storeIdentifier();
  return run.managedObjectContext()->executeFetchRequestForDictionaries(request);
}

Expected<RunTraceSpectra> fetchTraceSpectra(Chromatogram& run) {
  Expected<std::vector<FetchedDictionary>> rows = spectrumRows(run);
  if (!rows) return unexpected(rows.error());
  RunTraceSpectra spectra;
  spectra.spectrumIDs.reserve(rows->size());
  spectra.startTimes.reserve(rows->size());
  spectra.files.reserve(rows->size());
  // Starts true and is only ever cleared, so a run without spectra ends with empty lists and true.
  bool linked = true;
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID(idKey);
    if (id == nullptr) return unexpected(Error::internal("a spectrum row without its object ID"));
    if (id->entity().name() != Spectrum::entityName) linked = false;  // the links join plain spectra only
    const ManagedObjectID* former = row.objectID(Spectrum::Keys::formerSpectrum);
    // The first row must have no former spectrum; each later one must name the ID pushed last, so
    // this test has to stay ahead of the push_back below. With rows A, B, C where both B and C
    // name A, B passes and C clears linked, because the last ID is then B.
    if (spectra.spectrumIDs.empty() ? former != nullptr : former == nullptr || *former != spectra.spectrumIDs.back())
      linked = false;
    spectra.spectrumIDs.push_back(*id);
    spectra.startTimes.push_back(numberOfFetchedRow(row, Spectrum::Keys::startX2).value_or(0.0));
    spectra.files.push_back(StoredSpectrumFile::ofRow(row));
  }
  spectra.linksFollowTimeOrder = linked;
  return spectra;
}

}  // namespace

Expected<std::shared_ptr<const RunTraceSpectra>> RunTraceSpectra::fetchShared(Chromatogram& run) {
  const std::string key = fmt::format("RunTraceSpectra {}", run.objectID().uriRepresentation());
  Expected<std::shared_ptr<const void>> shared = run.managedObjectContext()->storeDerivedValue(
      "Spectrum", key, [&]() -> Expected<PersistentStore::DerivedValue> {
        Expected<RunTraceSpectra> spectra = fetchTraceSpectra(run);
        if (!spectra) return unexpected(spectra.error());
        std::size_t bytes = spectra->size() * (sizeof(ManagedObjectID) + sizeof(double) + sizeof(StoredSpectrumFile));
        // The paths' text is counted on top of the fixed sizes: three files with path capacities
        // of 40 add 120 bytes.
        for (const StoredSpectrumFile& file : spectra->files) bytes += file.relativePath.capacity();
        return PersistentStore::DerivedValue{std::make_shared<const RunTraceSpectra>(std::move(*spectra)), bytes,
                                             DerivedValueReads::rowsOnly};
      });
  if (!shared) return unexpected(shared.error());
  // The store hands the value back without its type, so this cast is right only while nothing else
  // stores a different type under the same key; the prefix in key keeps them apart.
  return std::static_pointer_cast<const RunTraceSpectra>(std::move(*shared));
}

}  // namespace tessivane
