// ChromatogramRuvXMLReader - a run's element: its attributes, its data folder, and the hand-over of
// its spectrum elements to the range-parallel import.
#include "exchange/ChromatogramRuvXMLReader.h"

#include <string>
#include <vector>

#include "exchange/LogCategory.h"
#include "foundations/DataLibrary.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "foundations/ImportMark.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLParser.h"
#include "stored/Chromatogram.h"
#include "stored/DataLibraryChanged.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDataFolderRemoval.h"
#include "exchange/ChromatogramImportOperation.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/XMLImporter.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

constexpr std::string_view runReaderDataFolderElement = "dataFolderRelativePath";
constexpr std::string_view runReaderNameElement = "chromatogramName";

const RuvXMLChildElement& runReaderSpectrumElement() {
  static const RuvXMLChildElement element{"Spectrum", std::string(Spectrum::entityName), linkChildToOne("chromatogramNative")};
  return element;
}

const RuvXMLChildElement& runReaderFragmentSpectrumElement() {
  static const RuvXMLChildElement element{"FragmentSpectrum", std::string(FragmentSpectrum::entityName),
                                          linkChildToOne("precursorChromatogram")};
  return element;
}

// The data library of the program whose store holds the objects of context, if one is open.
DataLibrary* dataLibraryOf(const ManagedObjectContext* context) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  return services ? services->dataLibrary() : nullptr;
}

void removeImportedRunFolder(const ManagedObjectContext& context, const std::optional<std::string>& folder) {
  DataLibrary* library = dataLibraryOf(&context);
  if (library == nullptr || !folder || folder->empty()) return;
  if (Expected<void> removed = removeChromatogramDataFolder(*library, *folder); !removed)
    logError(exchangeLogCategory, "Error when removing the data folder of a chromatogram that was not imported " +
                                      removed.error().description());
}

// The mark of a running import in the run's folder, held until the run is complete: a kill while
// the spectra go into the store leaves a run that the next start removes.
Expected<ImportMark> markRunAsImporting(const Chromatogram& run) {
  DataLibrary* library = dataLibraryOf(run.managedObjectContext());
  if (library == nullptr)
    return unexpected(Error::unsupported("No data library is open to hold the chromatogram's data"));
  Expected<std::filesystem::path> folder =
      library->URLForRelativePath(run.dataFolderRelativePath().value_or(std::string()));
  if (!folder) return unexpected(folder.error());
  return ImportMark::place(ImportMark::inFolder(*folder));
}

// The ranges committed the run's spectra, and with them the run's row, straight to the store: the
// run's context and every ancestor (the store's own first) take the stored row, so that a later
// save of the run there is not refused as made from an outdated row.
void takeStoredRun(const ManagedObjectID& run, ManagedObjectContext& context) {
  std::vector<ManagedObjectContext*> chain;
  for (ManagedObjectContext* level = &context; level != nullptr; level = level->parentContext()) chain.insert(chain.begin(), level);
  if (Expected<void> merged = ManagedObjectContext::mergeChangesFromRemoteContextSave({.updated = {run}}, chain); !merged)
    logError(exchangeLogCategory,
             "Error when updating an imported chromatogram from the store " + merged.error().description());
}

}  // namespace

Expected<void> makeRunDataFolder(Chromatogram& chromatogram) {
  DataLibrary* library = dataLibraryOf(chromatogram.managedObjectContext());
  if (library == nullptr) return unexpected(Error::unsupported("No data library is open to hold the chromatogram's data"));
  const std::string baseName =
      safeSpectrumDataBaseName(chromatogram.chromatogramName().value_or(std::string()), DataLibrary::defaultChromatogramBaseName);
  Expected<std::string> folder = library->createDataFolderForChromatogramWithBaseName(baseName);
  chromatogram.setDataFolderRelativePath(folder ? std::optional<std::string>(*folder) : std::nullopt);
  if (!folder) return unexpected(folder.error());
  return {};
}

void ChromatogramRuvXMLReader::releaseRunBeforeWindowSave(Chromatogram& chromatogram) {
  if (!chromatogram.isUpdated() || chromatogram.managedObjectContext() == nullptr) return;
  std::vector<std::string_view> memberLists;
  for (const RelationshipDescription* relationship : chromatogram.entity().relationships())
    if (relationship->isToMany() && !relationship->isManyToMany()) memberLists.push_back(relationship->name());
  if (chromatogram.hasChangedPropertiesBesides(memberLists)) return;
  mustSucceed(chromatogram.managedObjectContext()->refreshObject(&chromatogram));  // an object of its own context
}

Chromatogram* ChromatogramRuvXMLReader::chromatogram() const { return dynamic_cast<Chromatogram*>(&object()); }

void ChromatogramRuvXMLReader::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  if (object().managedObjectContext() == nullptr || chromatogram() == nullptr) return;
  if (name != runReaderSpectrumElement().elementName && name != runReaderFragmentSpectrumElement().elementName) {
    RuvXMLEntityReader::startElement(parser, name, attributes);
    return;
  }
  if (importer().readsSpectrumRange()) {
    startSpectrum(parser, name, attributes);
    return;
  }
  // The first spectrum element: the rest of the file is read in ranges, by the import operation.
  const std::optional<std::filesystem::path> file = importer().documentURL();
  importer().setIgnoreNextError(true);
  parser.abortParsing();
  if (file) importSpectra(*file);
}

void ChromatogramRuvXMLReader::startSpectrum(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  startChildObject(parser, name == runReaderSpectrumElement().elementName ? runReaderSpectrumElement() : runReaderFragmentSpectrumElement(),
                   attributes);
}

void ChromatogramRuvXMLReader::endElement(XMLParser& parser, std::string_view name) {
  Chromatogram* run = chromatogram();
  if (run == nullptr || run->managedObjectContext() == nullptr) {
    RuvXMLEntityReader::endElement(parser, name);
    return;
  }
  if (name == runReaderDataFolderElement) {
    // The file's folder belongs to another library: the run keeps the folder made here.
    const std::optional<std::string> folder = run->dataFolderRelativePath();
    RuvXMLEntityReader::endElement(parser, name);
    run->setDataFolderRelativePath(folder);
    return;
  }
  RuvXMLEntityReader::endElement(parser, name);
  if (name != runReaderNameElement || importer().readsSpectrumRange()) return;
  // Without a folder the run is not imported: importSpectra tries once more and says so.
  if (Expected<void> made = makeRunDataFolder(*run); !made)
    logError(exchangeLogCategory,
             "Error when importing a chromatogram. Its data folder could not be made " + made.error().description());
  ManagedObjectContext& context = *run->managedObjectContext();
  context.setImporting(true);
  if (Expected<void> saved = context.save(); !saved)
    logError(exchangeLogCategory,
             "Error when importing a chromatogram. The store could not be saved " + saved.error().description());
}

void ChromatogramRuvXMLReader::endOwnElement(XMLParser& parser) {
  Chromatogram* run = chromatogram();
  if (run != nullptr && run->managedObjectContext() != nullptr && !importer().readsSpectrumRange()) {
    ManagedObjectContext& context = *run->managedObjectContext();
    ChromatogramImportOperation::chainSpectra(*run, Spectrum::entityName, "chromatogramNative", nullptr);
    if (run->parallelFragmentation().value_or(false))
      ChromatogramImportOperation::chainSpectra(*run, FragmentSpectrum::entityName, "precursorChromatogram", nullptr);
    if (Expected<void> saved = context.save(); !saved)
      logError(exchangeLogCategory,
               "Error after importing a chromatogram. The store could not be saved. " + saved.error().description());
    context.setImporting(false);
  }
  RuvXMLEntityReader::endOwnElement(parser);
}

void ChromatogramRuvXMLReader::importSpectra(const std::filesystem::path& file) {
  Chromatogram& run = *chromatogram();
  ManagedObjectContext& context = *run.managedObjectContext();
  // A run element without a name has no folder yet: one folder, recorded, for all its spectra.
  if (run.dataFolderRelativePath().value_or(std::string()).empty())
    if (Expected<void> made = makeRunDataFolder(run); !made) {
      logError(exchangeLogCategory,
               "Error when importing a chromatogram. Its data folder could not be made " + made.error().description());
      ignoreResult(context.deleteObject(&run), "the run's own context deletes it; a refusing rule fails the next save");
      presentAlert("Error when trying to import a chromatogram.", "The chromatogram's data folder could not be made.",
                   ReportStyle::critical);
      return;
    }
  Expected<ImportMark> mark = markRunAsImporting(run);
  // The ranges store their spectra straight into the store, where the run must be by then.
  Expected<void> saved = mark ? saveContextChain(context) : unexpected(mark.error());
  if (!saved) {
    const std::optional<std::string> folder = run.dataFolderRelativePath();
    ignoreResult(context.deleteObject(&run), "the run's own context deletes it; a refusing rule fails the next save");
    removeImportedRunFolder(context, folder);
    presentAlert("Error when trying to import a chromatogram.",
                 mark ? std::string("The store could not be saved.") : mark.error().description(),
                 ReportStyle::critical);
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) {
    ignoreResult(context.deleteObject(&run), "the run's own context deletes it; a refusing rule fails the next save");
    removeImportedRunFolder(context, run.dataFolderRelativePath());
    presentAlert("Error when trying to import a chromatogram.", "No operation queue is available to this process",
                 ReportStyle::critical);
    return;
  }
  auto operation = std::make_shared<ChromatogramImportOperation>(*services, run, file);
  Expected<void> added = services->defaultQueue().addOperation(operation);
  if (added) added = operation->waitUntilFinished();
  if (!added) operation->addError(added.error());
  // A mark that cannot go would have the next start remove the run: it is not kept now either.
  if (!operation->isCancelled() && operation->errors().empty())
    if (Expected<void> completed = mark->remove(); !completed) operation->addError(completed.error());
  takeStoredRun(run.objectID(), context);
  // A failed import is reported to the user there; a whole one counts as the document's object.
  if (finishSpectraImport(*operation, run)) importer().rootObjectImported();
  context.setImporting(false);
}

bool ChromatogramRuvXMLReader::finishSpectraImport(const ChromatogramImportOperation& operation, Chromatogram& chromatogram) {
  ManagedObjectContext& context = *chromatogram.managedObjectContext();
  const std::vector<Error> errors = operation.errors();
  if (!operation.isCancelled() && errors.empty()) {
    postDataLibraryChanged(ProcessServices::dataLibraryOf(&context), {chromatogram.objectID()},
                           PostingStyle::asSoonAsPossible);
    return true;
  }
  // Nothing half-imported stays: the spectra the ranges committed leave the store, then the folder
  // (once they are gone), then the run.
  if (const BatchDeletionResult cleared = chromatogram.willBeDeleted(nullptr); !cleared.succeeded())
    logError(exchangeLogCategory,
             "Error when removing the spectra of a chromatogram that was not imported " + cleared.error->description());
  ignoreResult(context.deleteObject(&chromatogram), "the run's own context deletes it; a refusing rule fails the save");
  if (Expected<void> saved = context.save(); !saved)
    logError(exchangeLogCategory,
             "Error after importing a chromatogram. The store could not be saved. " + saved.error().description());
  if (std::optional<Report> alert = alertForWithActivityMessage(errors, "importing a chromatogram")) processReportSink().report(*alert);
  if (operation.isCancelled()) presentAlert("The chromatogram import was cancelled.", std::nullopt, ReportStyle::informational);
  return false;
}

}  // namespace tessivane
