// SpectrumSingleCopies - partial spectra of a spectrum; with the entity's stored copies, null spectrum
// and drag pasteboard.
#include "stored/spectra/SpectrumSingleCopies.h"

#include <fmt/format.h>

#include <filesystem>

#include "foundations/AttributesCopyDelete.h"
#include "foundations/DataLibrary.h"
#include "foundations/DataPoint.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/NullSpectrum.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "stored/spectra/StoredObjectPasteboard.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Makes new spectra from an existing one: a slice between two x values, a centroided version and a
// stored copy; it also answers pasteboard references and the shared null spectrum. The slice and
// the centroided version follow one path: ask the library lent to the source's context for the
// derived data folder, insert an object of the source's entity, set its describing attributes,
// then let the import writer encode the points and choose the file. Attributes that steer the
// encoding, such as the model and the centroided flag, must therefore be set before the import.
// When copying attributes or writing the file fails, the inserted object is deleted again.
constexpr std::string_view partialSuffix = "-p";
constexpr std::string_view centroidedSuffix = "-c";

// "name.ext" -> "name-p.ext"; a name that already ends in "-p" keeps a single one.
std::string partialFileName(const std::string& fileName) {
  const fs::path file(fileName);
  // The name is split at its last dot, so "a.b.dat" becomes "a.b-p.dat".
  std::string stem = file.stem().string();
  // The length check leaves a stem that is nothing but the suffix whole, so it is never cut down
  // to an empty one: "scan-p.dat" stays "scan-p.dat", while "-p.dat" becomes "-p-p.dat".
  if (stem.size() >= 3 && stem.ends_with(partialSuffix)) stem.resize(stem.size() - partialSuffix.size());
  return stem + std::string(partialSuffix) + file.extension().string();
}

// A key that either entity lacks is skipped and counts as success, so callers may ask for
// attributes that not every spectrum entity declares.
Expected<void> copyPrimitiveIfPresent(ManagedObject& target, ManagedObject& source, std::string_view key) {
  if (source.entity().attribute(key) == nullptr || target.entity().attribute(key) == nullptr) return {};
  Expected<PropertyValue> value = source.valueForKey(key);
  if (!value) return unexpected(value.error());
  return target.setValueForKey(key, std::move(*value));
}

// What a fragment spectrum's centroided copy keeps of it.
Expected<void> copyFragmentParts(FragmentSpectrum& copy, const FragmentSpectrum& source) {
  copy.setCollisionEnergy(source.collisionEnergy());
  copy.setFragmentationLevel(source.fragmentationLevel());
  copy.setTime(source.time());
  // The copy is linked to the source's own PrecursorSelection objects; no new ones are made.
  RelationshipSet selections = copy.mutablePrecursorSelections();
  for (PrecursorSelection* selection : source.precursorSelections())
    if (Expected<void> added = selections.insert(selection); !added) return added;
  return {};
}

}  // namespace

// The library and folder are settled before anything is inserted, so a failure there leaves no new
// object in the context. From the insert until the file is written, failures go through discard.
Expected<SpectrumSingle*> centroidedCopyOfSpectrum(SpectrumSingle& source, std::span<const XYPoint> centroids) {
  DataLibrary* library = ProcessServices::dataLibraryOf(source.managedObjectContext());
  if (library == nullptr) return unexpected(Error::unsupported("No data library is lent to the store of the spectrum"));
  Expected<std::string> folder = library->relativePathForDerivedDataFolderOfDataObject(source);
  if (!folder) return unexpected(folder.error());

  ManagedObjectContext& context = *source.managedObjectContext();
  Expected<SpectrumSingle*> made = context.insertNewObject<SpectrumSingle>(source.entity().name());
  if (!made) return made;
  SpectrumSingle& copy = **made;
  const auto discard = [&](const Error& error) -> Expected<SpectrumSingle*> {
    mustSucceed(context.deleteObject(&copy));  // inserted just now: deleting it cannot fail
    return unexpected(error);
  };
  if (auto* spectrum = dynamic_cast<Spectrum*>(&copy)) {
    spectrum->setChromatogramDerived(source.chromatogram());
    if (const auto* shown = dynamic_cast<const Spectrum*>(&source)) {
      spectrum->setStartX2(shown->startX2());
      spectrum->setEndX2(shown->endX2());
    }
  }
  // Has to come before the import: placementOf reads this flag while the points are encoded, and
  // without it close centroids could end up on one grid index.
  copy.setCentroided(true);
  copy.setPolarity(source.polarity());
  // The model is shared with the source, not copied. That holds because encodePreparedPoints fits
  // an x axis on a copy and never on the model it was given.
  copy.setMySpectrumModel(source.spectrumModel());
  copy.setIsPermanent(false);
  const std::string name = source.spectrumName().value_or(std::string());
  copy.setSpectrumName((name.empty() ? std::string("Spectrum") : name) + std::string(centroidedSuffix));
  if (auto* fragment = dynamic_cast<FragmentSpectrum*>(&copy))
    if (const auto* shown = dynamic_cast<const FragmentSpectrum*>(&source))
      if (Expected<void> copied = copyFragmentParts(*fragment, *shown); !copied) return discard(copied.error());
  // The writer takes a free name when an earlier centroided copy holds this one.
  const std::string file = fs::path(fileName(source)).filename().string() + std::string(centroidedSuffix);
  // The suffix follows the extension here, unlike in partialFileName: "scan.dat" asks for
  // "scan.dat-c".
  Expected<bool> written = copy.importDataPointsDataToRelativeFilePath(centroids, (fs::path(*folder) / file).generic_string());
  if (!written) return discard(written.error());
  // The import reports an empty span as false, not as an error. It becomes an error here, so that
  // no spectrum without points is handed out.
  if (!*written) return discard(Error::invalidArgument("There are no centroids to store"));
  // The range is the source's, not that of the centroids.
  copy.setStartX(source.startX());
  // Both ends must be set after the import, which overwrites them with the range of the points it
  // wrote.
  copy.setEndX(source.endX());
  if (Expected<void> processed = context.processPendingChanges(); !processed) return unexpected(processed.error());
  return &copy;
}

// The points found between a and b go through the ordinary import, so the range, sum and extremes
// of the result are worked out from the slice instead of being copied from the source.
Expected<SpectrumSingle*> partialSpectrumFromXToX(SpectrumSingle& source, double a, double b) {
  DataLibrary* library = ProcessServices::dataLibraryOf(source.managedObjectContext());
  if (library == nullptr) return unexpected(Error::unsupported("No data library is lent to the store of the spectrum"));
  Expected<std::string> folder = library->relativePathForDerivedDataFolderOfDataObject(source);
  if (!folder) return unexpected(folder.error());
  const std::string path = (fs::path(*folder) / partialFileName(fileName(source))).generic_string();

  ManagedObjectContext& context = *source.managedObjectContext();
  Expected<SpectrumSingle*> partial = context.insertNewObject<SpectrumSingle>(source.entity().name());
  if (!partial) return partial;
  SpectrumSingle& spectrum = **partial;
  // The slice gets a model object of its own, where the centroided copy shares the source's.
  spectrum.setMySpectrumModel(std::make_shared<SpectrumModel>(*source.spectrumModel()));
  spectrum.setIsPermanent(false);
  for (const std::string_view key : {"startX2", "endX2"})
    if (Expected<void> copied = copyPrimitiveIfPresent(spectrum, source, key); !copied) {
      mustSucceed(context.deleteObject(&spectrum));  // inserted just now: deleting it cannot fail
      return unexpected(copied.error());
    }
  spectrum.setPolarity(source.polarity());
  // Needed before the import, which picks the placement of points on the grid by this flag.
  spectrum.setCentroided(source.centroided());
  const std::vector<DataPoint> points = dataPointsBetweenXAndX(source, a, b);
  // The path is a request: if "scan-p.dat" is taken, the spectrum ends up with "scan-p.dat-n" for
  // a free number n.
  if (Expected<void> written = spectrum.importDataPointsToRelativeFilePath(points, path); !written) {
    mustSucceed(context.deleteObject(&spectrum));  // inserted just now: deleting it cannot fail
    return unexpected(written.error());
  }
  if (Expected<void> processed = context.processPendingChanges(); !processed) return unexpected(processed.error());
  return &spectrum;
}

// Copies the attributes, then replaces the name, model and file path with the copy's own. Trouble
// with the data file is logged and the copy is still returned, so a result without error does not
// prove that the points were stored.
Expected<SpectrumSingle*> SpectrumSingle::objectStoreCopy() {
  Expected<ManagedObject*> made = attributesCopy(*this);
  if (!made) return unexpected(made.error());
  auto* copy = dynamic_cast<SpectrumSingle*>(*made);
  if (copy == nullptr) return unexpected(Error::internal("The copy of a spectrum is not a spectrum"));
  if (std::optional<std::string> name = spectrumName()) copy->setSpectrumName(*name + " copy");
  if (std::shared_ptr<const SpectrumModel> own = mySpectrumModel())
    copy->setMySpectrumModel(std::make_shared<SpectrumModel>(*own));

  // The copy never shares its source's file: without a folder of its own it has no points.
  Expected<std::string> path = associatedSpectrumRelativeDataPath(*this);
  copy->setDataFileRelativePath(path ? std::optional<std::string>(*path) : std::nullopt);
  if (!path)
    logError(storedLogCategory,
             fmt::format("Failure to store a spectrum during copy. Reason: {}", path.error().message()));
  // The bytes are copied for the plain entity only. An object of another entity returns here with
  // its new path set, but with no file written and no change posted.
  if (entity().name() != entityName || !path) return copy;

  std::optional<fs::path> source = dataFileURL();
  std::optional<fs::path> target = copy->dataFileURL();
  Expected<Data> bytes =
      source ? DataPointsFile::read(*source) : unexpected(Error::notFound("The spectrum has no data file"));
  // The first obstacle decides the error: an unreadable source, then an empty file, then a missing
  // target. The write runs only when none applies, and it passes the bytes on without decoding
  // them.
  Expected<void> written = !bytes           ? unexpected(bytes.error())
                           : bytes->empty() ? unexpected(Error::malformedInput("The spectrum's data file is empty"))
                           : !target        ? unexpected(Error::invalidArgument("The copy has no data file location"))
                                            : DataPointsFile::write(*target, *bytes);
  if (written)
    copy->noteUnsavedDataFile(*path);
  else
    logError(storedLogCategory,
             fmt::format("Failure to store a spectrum during copy. Reason: {}", written.error().message()));
  // Posted after a failed write too, since the copy exists in the context either way.
  postDataLibraryChanged(ProcessServices::dataLibraryOf(managedObjectContext()), {copy->objectID()},
                         PostingStyle::asSoonAsPossible);
  return copy;
}

std::shared_ptr<const SpectrumAccess> SpectrumSingle::nullSpectrum() {
  // Built once, on the first call; later calls share the same immutable object.
  static const std::shared_ptr<const SpectrumAccess> placeholder = std::make_shared<const NullSpectrum>();
  return placeholder;
}

std::vector<std::string> SpectrumSingle::writableTypesForPasteboard(std::string_view pasteboardName) const {
  return StoredObjectPasteboard::typesForPasteboard(pasteboardName);
}

// The same list as for writing, so what one spectrum offers another place can read.
std::vector<std::string> SpectrumSingle::readableTypesForPasteboard(std::string_view pasteboardName) {
  return StoredObjectPasteboard::typesForPasteboard(pasteboardName);
}

// The pasteboard carries a reference to the stored object, not its points. Another type gets empty
// data.
Data SpectrumSingle::pasteboardPropertyListForType(std::string_view type) const {
  if (type != StoredObjectPasteboard::libraryDataObjectsType) return {};
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

SpectrumSingle* SpectrumSingle::initWithPasteboardPropertyListOfType(const Data& propertyList, std::string_view type,
                                                                     ManagedObjectContext& context) {
  if (type != StoredObjectPasteboard::libraryDataObjectsType) return nullptr;
  // The cast gives null when the reference leads to an object that is not a spectrum.
  return dynamic_cast<SpectrumSingle*>(StoredObjectPasteboard::objectForArchivedReference(propertyList, context));
}

}  // namespace tessivane
