// CentroidedSpectrumMaker - the spectra of one slice of a centroided copy.
#include "operations/CentroidedSpectrumMaker.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <variant>

#include "foundations/AttributesCopyDelete.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipSet.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// Whether a regular file is at path, so that a copy of it can be queued.
Expected<void> regularFileAt(const std::filesystem::path& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes; a path that does not exist or
  // cannot be reached fails here with the reason from errno.
  if (::stat(path.c_str(), &status) != 0)
    return unexpected(Error::notFound(fmt::format("\"{}\": {}", path.string(), std::strerror(errno))));
  if (!S_ISREG(status.st_mode))
    return unexpected(Error::malformedInput(fmt::format("\"{}\" is no regular file", path.string())));
  return {};
}

// Joins the new spectrum to the copy by the relationship of its kind, the same two that
// gatherCopyOfCentroidedSpectrum() sets on a row, so that made and copied spectra are found alike.
void attachToCopy(Chromatogram& copy, Spectrum& made, bool isFragment) {
  made.setCentroided(true);
  if (isFragment) made.setPrecursorChromatogram(&copy);
  else made.setChromatogramNative(&copy);
}

// The centroided spectrum goes on without the selection: the copy is kept, and the log says why.
void logSelectionNotAttached(const Error& error) {
  logError(operationsLogCategory,
           fmt::format("A precursor selection could not be attached to a centroided spectrum. Reason: {}",
                       error.description()));
}

}  // namespace

// The operation stores its copied selections under this key and mappedSelectionIDs() looks them up
// with it, so both sides must form it alike. A URI ending in "/p12" gives "p12"; one without a
// slash is its own key.
std::string precursorSelectionKey(const ManagedObject& selection) {
  const std::string uri = selection.objectID().uriRepresentation();
  const std::size_t slash = uri.rfind('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

CentroidedSpectrumMaker::CentroidedSpectrumMaker(DataFileBatch& dataFiles, std::string relativeSpectrumFolderPath,
                                                 std::int64_t threadNumber,
                                                 const std::map<std::string, ManagedObjectID>* mappedPrecursors)
    : dataFiles_(dataFiles),
      relativeSpectrumFolderPath_(std::move(relativeSpectrumFolderPath)),
      threadNumber_(threadNumber),
      mappedPrecursors_(mappedPrecursors) {}

std::string CentroidedSpectrumMaker::nextFreeFileName() {
  std::string name;
  do {
    // The counter goes up before it is used and is not set back, so a maker gives no name twice:
    // maker 3 starts with Spectrum-3-1, and if that is taken it goes on to Spectrum-3-2.
    name = fmt::format("Spectrum-{}-{}", threadNumber_, ++fileCounter_);
  } while (dataFiles_.isNameTaken(name));
  return name;
}

// Inserts a spectrum of the source's kind into the copy's context, fills it from source, encodes
// the centroids and queues the file; the caller saves the context. Precursor selections are left
// to attachPrecursorSelections(), which needs the spectrum made here.
Expected<Spectrum*> CentroidedSpectrumMaker::spectrumWithCentroids(Chromatogram& copy, Spectrum& source,
                                                                   const std::vector<XYPoint>& centroids) {
  auto* sourceFragment = dynamic_cast<FragmentSpectrum*>(&source);
  ManagedObjectContext& context = *copy.managedObjectContext();
  Expected<Spectrum*> inserted = sourceFragment != nullptr
                                     ? Expected<Spectrum*>(context.insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName))
                                     : context.insertNewObject<Spectrum>(Spectrum::entityName);
  if (!inserted) return inserted;
  Spectrum& made = **inserted;
  made.setIsPermanent(source.isPermanent());
  attachToCopy(copy, made, sourceFragment != nullptr);
  made.setStartX(source.startX());
  made.setEndX(source.endX());
  made.setStartX2(source.startX2());
  made.setEndX2(source.endX2());
  made.setPolarity(source.polarity());
  if (sourceFragment != nullptr) {
    auto& madeFragment = static_cast<FragmentSpectrum&>(made);
    madeFragment.setCollisionEnergy(sourceFragment->collisionEnergy());
    madeFragment.setFragmentationLevel(sourceFragment->fragmentationLevel());
    madeFragment.setTime(sourceFragment->time());
  }

  std::vector<double> mzValues(centroids.size());
  std::vector<double> intensities(centroids.size());
  for (std::size_t i = 0; i < centroids.size(); ++i) {
    mzValues[i] = centroids[i].x;
    intensities[i] = centroids[i].y;
  }
  std::string name = nextFreeFileName();
  Expected<Data> bytes = encodeImportedPointsWithXValuesYValuesForRelativeFilePath(
      made, mzValues, intensities, ZeroIntensityPoints::dropped, relativeSpectrumFolderPath_ + "/" + name);
  if (!bytes) {
    // Nothing is queued for the file yet, so taking back the inserted object is enough; without
    // this the next save would store a spectrum without its points.
    mustSucceed(context.deleteObject(&made));
    return unexpected(bytes.error());
  }
  dataFiles_.write(std::move(name), std::move(*bytes));
  return &made;
}

// Works on live objects in the slice's context; gatherPrecursorSelections() does the same for rows
// and has to choose its selections by the same rule. A selection that fails is logged and the
// spectrum stays.
void CentroidedSpectrumMaker::attachPrecursorSelections(Chromatogram& copy, FragmentSpectrum& source,
                                                        FragmentSpectrum& made) {
  ManagedObjectContext& context = *copy.managedObjectContext();
  RelationshipSet selections = made.mutablePrecursorSelections();
  if (copy.parallelFragmentation().value_or(false)) {
    for (const ManagedObjectID& id : mappedSelectionIDs(source)) {
      auto* mapped = existingObject<PrecursorSelection>(context, id);
      // The mapped copies were made in another context, so they are looked up by ID in this one;
      // one that is not found is passed over without a log line.
      if (mapped == nullptr) continue;
      mapped->setChromatogram(&copy);
      if (Expected<void> inserted = selections.insert(mapped); !inserted) logSelectionNotAttached(inserted.error());
    }
    return;
  }
  // Without parallel fragmentation the spectrum gets a selection of its own, copied from the first
  // one that the source lists; further ones are not carried over.
  const std::vector<PrecursorSelection*> sourceSelections = source.precursorSelections();
  if (sourceSelections.empty()) return;
  Expected<ManagedObject*> copied = attributesCopy(*sourceSelections.front());
  if (!copied) {
    logError(operationsLogCategory,
             fmt::format("A precursor selection could not be copied. Reason: {}", copied.error().description()));
    return;
  }
  auto* selection = static_cast<PrecursorSelection*>(*copied);
  selection->setChromatogram(&copy);
  if (Expected<void> inserted = selections.insert(selection); !inserted) logSelectionNotAttached(inserted.error());
}

// A missing map and a missing key are treated alike: the selection is logged by its m/z and left
// out, and the others still come through, in the order in which the source lists them.
std::vector<ManagedObjectID> CentroidedSpectrumMaker::mappedSelectionIDs(FragmentSpectrum& source) const {
  std::vector<ManagedObjectID> ids;
  for (PrecursorSelection* selection : source.precursorSelections()) {
    const auto found = mappedPrecursors_ != nullptr ? mappedPrecursors_->find(precursorSelectionKey(*selection))
                                                     : std::map<std::string, ManagedObjectID>::const_iterator{};
    if (mappedPrecursors_ == nullptr || found == mappedPrecursors_->end()) {
      logError(operationsLogCategory,
               fmt::format("Mapped precursor not found for mz: {:.2f}", selection->mz().value_or(0.0)));
      continue;
    }
    ids.push_back(found->second);
  }
  return ids;
}

// ---- copies of centroided spectra, in bulk

Expected<void> CentroidedSpectrumMaker::gatherCopyOfCentroidedSpectrum(Chromatogram& copy, Spectrum& source) {
  auto* fragment = dynamic_cast<FragmentSpectrum*>(&source);
  // The row takes the source's own entity, so a sub-entity of FragmentSpectrum stays what it is;
  // insertGatheredSpectra() later groups the rows by it.
  BulkObjectValues row(source.entity());
  if (Expected<void> copied = copyAttributesIntoRow(source, row); !copied) return copied;
  // Set after the attributes are copied, so that the new name replaces the source's: "Scan 5"
  // becomes "Scan 5 copy", and a nameless source stays nameless.
  if (std::optional<std::string> name = source.spectrumName())
    if (Expected<void> set = row.setValueForKey(SpectrumSingle::Keys::spectrumName, *name + " copy"); !set) return set;
  if (Expected<void> set = row.setValueForKey(SpectrumSingle::Keys::centroided, true); !set) return set;
  if (Expected<void> set = row.setDestinationForKey(
          fragment != nullptr ? SpectrumSingle::Keys::precursorChromatogram : SpectrumSingle::Keys::chromatogramNative,
          copy.objectID());
      !set)
    return set;
  std::optional<std::size_t> newSelection;
  if (fragment != nullptr) {
    Expected<std::optional<std::size_t>> gathered = gatherPrecursorSelections(copy, *fragment, row);
    if (!gathered) return unexpected(gathered.error());
    newSelection = *gathered;
  }

  std::optional<std::filesystem::path> file = source.dataFileURL();
  // readable carries the outcome through both branches: first whether the source file can be
  // copied, then whether the path could be set on the row. A missing file thus costs the copy its
  // points, while a failed row ends the call.
  Expected<void> readable = file ? regularFileAt(*file) : unexpected(Error::notFound("The spectrum has no data points file."));
  std::optional<std::string> name;
  if (readable) {
    name = nextFreeFileName();
    readable = row.setValueForKey(SpectrumSingle::Keys::dataFileRelativePath, relativeSpectrumFolderPath_ + "/" + *name);
  } else {
    logError(operationsLogCategory,
             fmt::format("Failure to store a spectrum during copy. Reason: {}", readable.error().description()));
    // The attributes copied above may hold the source's path; it is cleared, since the copy would
    // otherwise point at a file of the source run.
    readable = row.setValueForKey(SpectrumSingle::Keys::dataFileRelativePath, std::monostate{});
  }
  if (!readable) {
    // gatherPrecursorSelections() put the row last, so popping the back removes just that one;
    // left in, it would be stored with no spectrum to belong to.
    if (newSelection) newSelections_.pop_back();
    return readable;
  }
  // The file is queued only when the row is complete, so no failure above leaves a file without a
  // spectrum.
  if (name) dataFiles_.copy(std::move(*name), std::move(*file));
  copies_.push_back({std::move(row), newSelection});
  return {};
}

Expected<std::optional<std::size_t>> CentroidedSpectrumMaker::gatherPrecursorSelections(Chromatogram& copy,
                                                                                       FragmentSpectrum& source,
                                                                                       BulkObjectValues& row) {
  if (copy.parallelFragmentation().value_or(false)) {
    for (const ManagedObjectID& id : mappedSelectionIDs(source))
      if (Expected<void> added = row.addMemberForKey(FragmentSpectrum::Keys::precursorSelections, id); !added)
        return unexpected(added.error());
    return std::nullopt;
  }
  const std::vector<PrecursorSelection*> sourceSelections = source.precursorSelections();
  if (sourceSelections.empty()) return std::nullopt;
  PrecursorSelection& original = *sourceSelections.front();
  BulkObjectValues selection(original.entity());
  if (Expected<void> copied = copyAttributesIntoRow(original, selection); !copied) return unexpected(copied.error());
  if (Expected<void> set = selection.setDestinationForKey(PrecursorSelection::Keys::chromatogram, copy.objectID()); !set)
    return unexpected(set.error());
  newSelections_.push_back(std::move(selection));
  // The index stays right because newSelections_ only grows, apart from the pop of its last row,
  // until insertGatheredCopies() takes it together with copies_.
  return newSelections_.size() - 1;
}

Expected<std::size_t> CentroidedSpectrumMaker::insertGatheredCopies(ManagedObjectContext& storeContext) {
  // Both lists are taken out first, so the maker is empty again whether or not the insert
  // succeeds, and new indexes start from 0 with the next gathering.
  std::vector<GatheredCopy> copies = std::exchange(copies_, {});
  std::vector<BulkObjectValues> selections = std::exchange(newSelections_, {});
  if (copies.empty()) return 0;
  std::vector<ManagedObjectID> selectionIDs;
  if (!selections.empty()) {
    // The selections go in first because the spectra name them by ID; the code relies on the IDs
    // coming back in row order, as newSelection is an index into them.
    Expected<std::vector<ManagedObjectID>> inserted = storeContext.insertObjectsInBulk(
        selections.front().entity().name(), selections.size(),
        [&](std::size_t index, BulkObjectValues& row) -> Expected<void> {
          row = std::move(selections[index]);
          return {};
        });
    if (!inserted) return unexpected(inserted.error());
    selectionIDs = std::move(*inserted);
  }
  Expected<std::size_t> inserted = insertGatheredSpectra(storeContext, copies, selectionIDs);
  if (!inserted && !selectionIDs.empty()) {
    // The selections were made for these spectra alone.
    if (Expected<std::vector<ManagedObjectID>> removed = storeContext.executeBatchDeleteRequest({selectionIDs}); !removed)
      logError(operationsLogCategory,
               fmt::format("The precursor selections of copies that could not be stored stay. Reason: {}",
                           removed.error().description()));
  }
  return inserted;
}

// One insert for each entity among the copies (a fragment slice may meet sub-entities).
Expected<std::size_t> CentroidedSpectrumMaker::insertGatheredSpectra(ManagedObjectContext& storeContext,
                                                                     std::vector<GatheredCopy>& copies,
                                                                     const std::vector<ManagedObjectID>& selectionIDs) {
  std::vector<const EntityDescription*> entities;
  for (const GatheredCopy& copy : copies)
    if (std::ranges::find(entities, &copy.row.entity()) == entities.end()) entities.push_back(&copy.row.entity());
  std::size_t inserted = 0;
  for (const EntityDescription* entity : entities) {
    std::vector<GatheredCopy*> ofEntity;
    for (GatheredCopy& copy : copies)
      if (&copy.row.entity() == entity) ofEntity.push_back(&copy);
    Expected<std::vector<ManagedObjectID>> ids = storeContext.insertObjectsInBulk(
        entity->name(), ofEntity.size(), [&](std::size_t index, BulkObjectValues& row) -> Expected<void> {
          GatheredCopy& copy = *ofEntity[index];
          // The gathered row is moved in before the selection is added; the other way round, the
          // move would overwrite the member.
          row = std::move(copy.row);
          if (!copy.newSelection) return {};
          return row.addMemberForKey(FragmentSpectrum::Keys::precursorSelections, selectionIDs.at(*copy.newSelection));
        });
    if (!ids) return unexpected(ids.error());
    inserted += ids->size();
  }
  return inserted;
}

}  // namespace tessivane
