// MolecularMarker - its correlation spectra, correlation-based times and cached data per chromatogram.
#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/ArchivedBytes.h"
#include "stored/ManagedCachedData.h"
#include "stored/MolecularMarker.h"
#include "stored/markers/CachedDataArchive.h"

namespace tessivane {

// Compares chromatograms by pointer and returns the first match; the setter below keeps it to one
// spectrum per chromatogram.
ChromatogramSpectrum* MolecularMarker::correlationSpectrumForChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return nullptr;
  for (ChromatogramSpectrum* spectrum : correlationChromSpectra())
    if (spectrum->chromatogram() == chromatogram) return spectrum;
  return nullptr;
}

// Replaces whatever the marker holds for the chromatogram; a null spectrum only removes. The
// spectrum should already be linked to that chromatogram, since the lookup above goes by the
// spectrum's own link and not by the argument given here.
void MolecularMarker::setCorrelationSpectrumForChromatogram(ChromatogramSpectrum* spectrum,
                                                            const Chromatogram* chromatogram) {
  RelationshipSet spectra = mutableCorrelationChromSpectra();
  // Removal comes before the insertion, so that the new spectrum is not itself taken out again
  // when it is linked to the same chromatogram.
  for (ChromatogramSpectrum* member : correlationChromSpectra())
    if (member->chromatogram() == chromatogram) ignoreResult(spectra.erase(member), "a member not in the set leaves nothing to remove");
  if (spectrum != nullptr)
    if (Expected<void> added = spectra.insert(spectrum); !added)
      logError(storedLogCategory, fmt::format("A correlation spectrum of {} could not be kept: {}",
                                              objectID().uriRepresentation(), added.error().message()));
}

// Correlation-based times

std::optional<double> MolecularMarker::correlationBasedTimeInChromatogram(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return std::nullopt;
  // Reads the archived bytes instead of the decoded list, because they show cheaply whether the
  // list decoded last is still valid.
  std::optional<ArchivedBytes> stored = primitiveValue<std::optional<ArchivedBytes>>(Keys::correlationBasedTimeInChromatograms);
  if (!stored || stored->bytes.empty()) return std::nullopt;
  // Decoding happens only when the stored bytes differ from those decoded last. Comparing the
  // bytes means that no setter has to reset this cache, whichever way the attribute changes.
  if (!decodedCorrelationTimes_ || decodedCorrelationTimes_->bytes != stored->bytes) {
    std::optional<MarkerCorrelationTimes> times = correlationBasedTimeInChromatograms();
    if (!times) return std::nullopt;
    // Bytes and times are kept together, as the bytes are the key that the next call compares
    // with.
    decodedCorrelationTimes_ = DecodedCorrelationTimes{std::move(stored->bytes), std::move(*times)};
  }
  const MarkerCorrelationTimes& times = decodedCorrelationTimes_->times;
  // The times are filed under the URI text of the chromatogram's ID, so reading and writing must
  // build the key in the same way.
  const std::string key = chromatogram->objectID().uriRepresentation();
  auto found = std::ranges::find(times, key, &MarkerCorrelationTime::chromatogramURIString);
  if (found == times.end()) return std::nullopt;
  return found->correlationBasedTime;
}

// Sets, changes or removes the entry of one chromatogram and leaves the others as they are; no
// time means removal. The whole list is decoded, edited and written back.
void MolecularMarker::setCorrelationBasedTimeInChromatogram(std::optional<double> time,
                                                            const Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  const std::string key = chromatogram->objectID().uriRepresentation();
  std::optional<MarkerCorrelationTimes> times = correlationBasedTimeInChromatograms();
  if (!times || times->empty()) {
    if (time) setCorrelationBasedTimeInChromatograms(MarkerCorrelationTimes{{key, *time}});
    else setCorrelationBasedTimeInChromatograms(std::nullopt);
    return;
  }
  auto found = std::ranges::find(*times, key, &MarkerCorrelationTime::chromatogramURIString);
  if (found != times->end()) {
    if (!time) times->erase(found);
    else if (found->correlationBasedTime == *time) return;
    else found->correlationBasedTime = *time;
  } else {
    if (!time) return;
    times->push_back(MarkerCorrelationTime{key, *time});
  }
  setCorrelationBasedTimeInChromatograms(std::move(times));
}

// Cached chromatographic data

const std::optional<MolecularMarker::ChromatogramsData>& MolecularMarker::chromatogramsData() const {
  // Data already in memory answers without touching the store. An empty dictionary does not count,
  // so the cache object is asked again in that case.
  if (chromatogramsData_ && !chromatogramsData_->empty()) return chromatogramsData_;
  ManagedCachedData* cache = managedCachedData();
  std::optional<Data> content = cache != nullptr && !cache->isDeleted() ? cache->content() : std::nullopt;
  if (!content || content->empty()) return chromatogramsData_;
  Expected<ArchiveValue::Dictionary> read = unarchivedCachedDictionary(*content);
  if (!read) {
    logWarning(storedLogCategory,
               fmt::format("Error when unarchiving cached chromatographic data from a molecular marker. Reason: {}",
                           read.error().message()));
    // Unreadable content is treated like missing content after the warning, so callers see no data
    // and the next call tries again.
    chromatogramsData_.reset();
    return chromatogramsData_;
  }
  chromatogramsData_ = std::move(*read);
  return chromatogramsData_;
}

Expected<void> MolecularMarker::setChromatogramsData(std::optional<ChromatogramsData> data) {
  // The comparison may first load the cached data from the store; equal data then costs no write.
  if (data == chromatogramsData()) return {};
  ManagedObjectContext* context = managedObjectContext();
  // Checked before anything is changed, so a marker outside a context keeps its data as it was.
  if (context == nullptr)
    return unexpected(Error::invalidArgument("The chromatographic data of a marker outside any store context cannot "
                                             "be cached."));
  chromatogramsData_ = std::move(data);
  ManagedCachedData* cache = managedCachedData();
  // A cache object already marked as deleted must not be written to, so it counts as absent and a
  // new one is inserted below if there is data to keep.
  if (cache != nullptr && cache->isDeleted()) cache = nullptr;
  // No data and an empty dictionary are handled alike: the cache object is deleted instead of
  // being kept with empty content.
  if (!chromatogramsData_ || chromatogramsData_->empty()) {
    if (cache != nullptr)
      if (Expected<void> deleted = context->deleteObject(cache); !deleted) return deleted;
    return {};
  }
  if (cache == nullptr) {
    Expected<ManagedCachedData*> inserted =
        context->insertNewObject<ManagedCachedData>(ManagedCachedData::entityName);
    if (!inserted) return unexpected(inserted.error());
    cache = *inserted;
    setManagedCachedData(cache);
  }
  cache->setContent(archivedCachedDictionary(*chromatogramsData_));
  return {};
}

// Both members are derived from stored values, so they are dropped with them and are rebuilt on
// the next access.
void MolecularMarker::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  chromatogramsData_.reset();
  decodedCorrelationTimes_.reset();
}

}  // namespace tessivane
