// CentroidedSpectrumMaker - the spectra of one slice of a centroided copy.
#include "tessivane/operations/CentroidedSpectrumMaker.h"

#include <fmt/format.h>

#include <utility>

#include "foundations/AttributesCopyDelete.h"
#include "platform/core/Log.h"
#include "platform/io/BoundedFileRead.h"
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

// Fills a copied run with spectra in two ways: spectrumWithCentroids() inserts a new object and
// encodes the given points, while copyOfCentroidedSpectrum() duplicates the attributes and the
// bytes of the source's file. Both link the result to the run through attachToCopy(), draw a file
// name from the same counter and pass the bytes to the DataFileBatch. Precursor selections are a
// separate step that neither of them takes, so the caller runs attachPrecursorSelections() on a
// fragment spectrum once it is made.
constexpr std::string_view makerLogCategory = "CentroidingOperation";
// A data points file larger than this is no file of ours.
constexpr std::size_t largestCopiedDataFile = std::size_t{1} << 31;

// A fragment spectrum is linked to the run as its precursor chromatogram, another spectrum as its
// native one; just one of the two links is set here.
void attachToCopy(Chromatogram& copy, Spectrum& made, bool isFragment) {
  made.setCentroided(true);
  if (isFragment) made.setPrecursorChromatogram(&copy);
  else made.setChromatogramNative(&copy);
}

}  // namespace

// For a URI that ends in "/PrecursorSelection/p12" the key is "p12"; a URI without a slash is used
// whole. The map of copied selections must be filled with keys made the same way, or the lookup
// finds nothing.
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

// The counter moves on with every try and never goes back, so a name already given out is not
// offered again even while its file is still waiting to be written. For slice 2 with
// "Spectrum-2-1" present, the first call returns "Spectrum-2-2". The slice number keeps makers
// with separate counters apart.
std::string CentroidedSpectrumMaker::nextFreeFileName() {
  std::string name;
  do {
    name = fmt::format("Spectrum-{}-{}", threadNumber_, ++fileCounter_);
  } while (dataFiles_.exists(name));
  return name;
}


Expected<Spectrum*> CentroidedSpectrumMaker::spectrumWithCentroids(Chromatogram& copy, Spectrum& source,
                                                                   const std::vector<XYPoint>& centroids) {
  // The type of the source decides the entity to insert, the link to the run and whether the
  // fragment attributes are copied.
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
    // The cast holds because a non-null sourceFragment made the insertion above create a
    // FragmentSpectrum.
    auto& madeFragment = static_cast<FragmentSpectrum&>(made);
    madeFragment.setCollisionEnergy(sourceFragment->collisionEnergy());
    madeFragment.setFragmentationLevel(sourceFragment->fragmentationLevel());
    madeFragment.setTime(sourceFragment->time());
  }

  // The encoder takes x and y values as separate arrays, matched by index.
  std::vector<double> mzValues(centroids.size());
  std::vector<double> intensities(centroids.size());
  for (std::size_t i = 0; i < centroids.size(); ++i) {
    mzValues[i] = centroids[i].x;
    intensities[i] = centroids[i].y;
  }
  std::string name = nextFreeFileName();
  Expected<Data> bytes = encodeImportedPointsWithXValuesYValuesForRelativeFilePath(
      made, mzValues, intensities, ZeroIntensityPoints::dropped, relativeSpectrumFolderPath_ + "/" + name);
  // The half-made object is deleted, so a failure leaves no spectrum without points in the copy.
  // The number in its file name stays used.
  if (!bytes) {
    (void)context.deleteObject(&made);
    return unexpected(bytes.error());
  }
  dataFiles_.write(std::move(name), std::move(*bytes));
  return &made;
}

Expected<Spectrum*> CentroidedSpectrumMaker::copyOfCentroidedSpectrum(Chromatogram& copy, Spectrum& source) {
  Expected<Spectrum*> copied = source.attributesCopyWithName();
  if (!copied) return copied;
  Spectrum& made = **copied;
  attachToCopy(copy, made, dynamic_cast<FragmentSpectrum*>(&source) != nullptr);
  std::string name = nextFreeFileName();
  made.setDataFileRelativePath(relativeSpectrumFolderPath_ + "/" + name);
  const std::optional<std::filesystem::path> file = source.dataFileURL();
  // A source without a file takes the same path as a file that cannot be read.
  Expected<std::string> bytes = file ? readFileUpTo(*file, largestCopiedDataFile)
                                     : unexpected(Error::notFound("The spectrum has no data points file."));
  if (!bytes) {
    logError(makerLogCategory,
             fmt::format("Failure to store a spectrum during copy. Reason: {}", bytes.error().description()));
    // Takes back the path set above, since no file will be written under that name. The copy is
    // still returned as a success, so one unreadable file does not stop the run.
    made.setDataFileRelativePath(std::nullopt);
    return &made;
  }
  dataFiles_.write(std::move(name), Data(bytes->begin(), bytes->end()));
  return &made;
}

void CentroidedSpectrumMaker::attachPrecursorSelections(Chromatogram& copy, FragmentSpectrum& source,
                                                        FragmentSpectrum& made) {
  ManagedObjectContext& context = *copy.managedObjectContext();
  RelationshipSet selections = made.mutablePrecursorSelections();
  // An unset flag counts as not parallel.
  if (copy.parallelFragmentation().value_or(false)) {
    for (PrecursorSelection* selection : source.precursorSelections()) {
      // Without a map this is an empty iterator; the null test below comes first, so it is never
      // compared.
      const auto found = mappedPrecursors_ != nullptr ? mappedPrecursors_->find(precursorSelectionKey(*selection))
                                                       : std::map<std::string, ManagedObjectID>::const_iterator{};
      PrecursorSelection* mapped = mappedPrecursors_ != nullptr && found != mappedPrecursors_->end()
                                       ? existingObject<PrecursorSelection>(context, found->second)
                                       : nullptr;
      if (mapped == nullptr) {
        logError(makerLogCategory,
                 fmt::format("Mapped precursor not found for mz: {:.2f}", selection->mz().value_or(0.0)));
        // Only this selection is left out; the remaining ones are still linked.
        continue;
      }
      mapped->setChromatogram(&copy);
      (void)selections.insert(mapped);
    }
    return;
  }
  const std::vector<PrecursorSelection*> sourceSelections = source.precursorSelections();
  if (sourceSelections.empty()) return;
  // Just the first selection is copied, and each call makes a fresh copy rather than sharing one
  // between spectra.
  Expected<ManagedObject*> copied = attributesCopy(*sourceSelections.front());
  if (!copied) {
    logError(makerLogCategory, fmt::format("A precursor selection could not be copied. Reason: {}",
                                           copied.error().description()));
    return;
  }
  auto* selection = static_cast<PrecursorSelection*>(*copied);
  selection->setChromatogram(&copy);
  (void)selections.insert(selection);
}

}  // namespace tessivane
