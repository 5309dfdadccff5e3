// AcquiredSpectrumRuvXMLReader - a run's spectrum element and where its points go.
#include "exchange/AcquiredSpectrumRuvXMLReader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/xml/XMLParser.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "exchange/AcquiredSpectrumFileBatch.h"
#include "exchange/AcquiredSpectrumFileName.h"
#include "exchange/ImportedSpectrumCounter.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/SpectrumExchangePoints.h"
#include "exchange/SpectrumRuvXMLReader.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

// The run's folder; a run without one gets a new folder named after it, recorded on it.
Expected<std::string> acquiredFolderOfRun(DataLibrary& library, Chromatogram& run) {
  // A missing path and an empty one both count as no folder. The new path is recorded on the run,
  // so later spectra of the same run skip this branch and share the folder.
  if (run.dataFolderRelativePath().value_or(std::string()).empty()) {
    const std::string baseName =
        safeSpectrumDataBaseName(run.chromatogramName().value_or(std::string()), DataLibrary::defaultChromatogramBaseName);
    Expected<std::string> folder = library.createDataFolderForChromatogramWithBaseName(baseName);
    if (!folder) return folder;
    run.setDataFolderRelativePath(*folder);
  }
  return library.relativePathForSpectrumFolderOfChromatogram(run, true);
}

// Undoes reserveAcquiredSpectrumFile after a failed write, so that no empty file keeps the name
// taken. It reports nothing itself: the caller logs the error of the write, which is the one that
// matters.
void removeReservedSpectrumFile(const DataLibrary& library, const std::string& path) {
  Expected<std::filesystem::path> location = library.URLForRelativePath(path);
  std::error_code ignored;  // a reservation that will not go is an empty file, harmless
  if (location) std::filesystem::remove(*location, ignored);
}

// Writes the points over the reserved file at path and records it on the spectrum.
Expected<void> writeAcquiredSpectrumPoints(Spectrum& spectrum, const DataLibrary& library, const std::string& path,
                                           const XYValues& values) {
  // An empty spectrum is an error here rather than an empty file, which makes the caller give the
  // reserved name back.
  if (values.xValues.empty()) return unexpected(Error::invalidArgument("The spectrum has no data points to store"));
  Expected<Data> bytes =
      encodeImportedPointsWithXValuesYValuesForRelativeFilePath(spectrum, values.xValues, values.yValues,
                                                               ZeroIntensityPoints::dropped, path);
  if (!bytes) return unexpected(bytes.error());
  Expected<std::filesystem::path> location = library.URLForRelativePath(path);
  Expected<void> written = location ? DataPointsFile::write(*location, *bytes) : unexpected(location.error());
  // The spectrum must not go on naming a file that does not hold its points. The recorded path is
  // read before it is cleared because forgetUnsavedDataFile needs it, and the points are emptied
  // along with it.
  if (!written) {
    if (std::optional<std::string> recorded = spectrum.dataFileRelativePath()) spectrum.forgetUnsavedDataFile(*recorded);
    spectrum.setDataFileRelativePath(std::nullopt);
    spectrum.setDataArray({});
  }
  return written;
}

}  // namespace

bool AcquiredSpectrumRuvXMLReader::readsObject(const ManagedObject& object) {
  const std::string& entity = object.entity().name();
  return entity == Spectrum::entityName || entity == FragmentSpectrum::entityName;
}

void AcquiredSpectrumRuvXMLReader::storeAcquiredSpectrum(Spectrum& spectrum, Chromatogram& run,
                                                         const XYValues& values) {
  // Missing services and services without a library both end as a null library, so one test covers
  // the two cases.
  const std::optional<ProcessServices> services = ProcessServices::of(spectrum.managedObjectContext());
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr) {
    SpectrumRuvXMLReader::logPointsImportFailure(Error::unsupported("No data library is available to this process"));
    return;
  }
  // The steps depend on each other: the folder must exist before a name in it can be reserved. A
  // folder error is passed on as the error of the path, so the test below handles both.
  Expected<std::string> folder = acquiredFolderOfRun(*library, run);
  Expected<std::string> path = folder ? reserveAcquiredSpectrumFile(*library, *folder, acquiredSpectrumBaseName(spectrum.startX2()))
                                      : unexpected(folder.error());
  if (!path) {
    SpectrumRuvXMLReader::logPointsImportFailure(path.error());
    return;
  }
  // From here an empty file exists on disk under the reserved name, so a failed write has to
  // remove it. The earlier returns have no reservation to undo.
  if (Expected<void> written = writeAcquiredSpectrumPoints(spectrum, *library, *path, values); !written) {
    removeReservedSpectrumFile(*library, *path);
    SpectrumRuvXMLReader::logPointsImportFailure(written.error());
  }
}

void AcquiredSpectrumRuvXMLReader::storeAcquiredSpectrumInBatch(Spectrum& spectrum, AcquiredSpectrumFileBatch& batch,
                                                                const XYValues& values) {
  // Refused before a name is claimed, so that a spectrum without points uses up no name in the
  // batch.
  if (values.xValues.empty()) {
    SpectrumRuvXMLReader::logPointsImportFailure(Error::invalidArgument("The spectrum has no data points to store"));
    return;
  }
  // A start time of 1.5 gives the base name "spectrum-90000 ", from 1.5 x 60000. Spectra with
  // equal start times ask with the same base name, and the batch settles which name each one gets.
  const std::optional<std::string> name = batch.claimName(acquiredSpectrumBaseName(spectrum.startX2()));
  if (!name) {
    SpectrumRuvXMLReader::logPointsImportFailure(
        Error::limitExceeded(fmt::format("No free name for a data file in \"{}\"", batch.relativeFolder())));
    return;
  }
  // The path given to the encoder must be made of the same folder and name that the batch writes
  // to below. A folder "a/b" and a claimed name "x" give "a/b/x".
  Expected<Data> bytes = encodeImportedPointsWithXValuesYValuesForRelativeFilePath(
      spectrum, values.xValues, values.yValues, ZeroIntensityPoints::dropped, batch.relativeFolder() + "/" + *name);
  if (!bytes) {
    SpectrumRuvXMLReader::logPointsImportFailure(bytes.error());
    return;
  }
  batch.write(*name, std::move(*bytes));
}

void AcquiredSpectrumRuvXMLReader::countSpectrum(bool fragment) const {
  // The cast gives null both when there is no operation and when the operation does not count
  // spectra; neither is an error.
  auto* counter = dynamic_cast<ImportedSpectrumCounter*>(importer().importOperation());
  if (counter == nullptr) return;
  if (fragment) counter->countImportedFragmentSpectrum();
  else counter->countImportedSpectrum();
}

// Takes the document's points, checks them, and then follows one of four paths: abort, store
// without a run, store through the batch, or store directly. An object that is no spectrum, or has
// no context, goes straight to the base class.
void AcquiredSpectrumRuvXMLReader::endOwnElement(XMLParser& parser) {
  auto* spectrum = dynamic_cast<Spectrum*>(&object());
  if (spectrum != nullptr && spectrum->managedObjectContext() != nullptr) {
    auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum);
    // The two kinds of spectrum hold their run in different relationships, so the kind has to be
    // known before the run is looked up.
    Chromatogram* run = fragment != nullptr ? fragment->precursorChromatogram() : spectrum->chromatogramNative();
    const XYValues values = SpectrumRuvXMLReader::takeDocumentPointValues(*spectrum);
    // The check stands ahead of every storing path, so values that fail it create no file and are
    // not counted.
    if (Expected<void> checked = SpectrumRuvXMLReader::checkDocumentValues(*spectrum, values); !checked) {
      parser.abortParsing(checked.error());
    } else if (run == nullptr) {
      SpectrumRuvXMLReader::storeImportedSpectrum(*spectrum, values);
    } else if (AcquiredSpectrumFileBatch* batch = importer().acquiredSpectrumFiles()) {
      storeAcquiredSpectrumInBatch(*spectrum, *batch, values);
      // Counted even when the points could not be stored: the storing method logs its failure and
      // returns normally.
      countSpectrum(fragment != nullptr);
    } else {
      storeAcquiredSpectrum(*spectrum, *run, values);
      countSpectrum(fragment != nullptr);
    }
  }
  // Reached on every path, also after an aborted parse, so that the base class can end the
  // element.
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
