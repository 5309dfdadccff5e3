// PeptideIsotopeActions - the isotope distributions, isotope patterns and marker groups of peptide panes.
#include "tessivane/displays/search/PeptideIsotopeActions.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/peptides/IsotopeDistributionOperation.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Alert.h"

namespace tessivane::PeptideIsotopeActions {
namespace {

// Threshold for the number of isotopes that displayIsotopicDistribution asks PeptideModel for.
constexpr double isotopeIntensityRatio = 0.333;
constexpr const char* noDistribution = "No isotopic distribution can be shown.";

// The codes are constexpr, so each name is resolved to its number while compiling, not when an
// error occurs.
constexpr std::int64_t withoutPeptideCode = DisplaysErrorCodes::code("isotopePatternWithoutPeptide");
constexpr std::int64_t withoutChromatogramCode = DisplaysErrorCodes::code("isotopePatternWithoutChromatogram");
constexpr std::int64_t isotopeCountCode = DisplaysErrorCodes::code("isotopeCountUnknown");
constexpr std::int64_t withoutSpectraCode = DisplaysErrorCodes::code("isotopePatternWithoutSpectra");
constexpr std::int64_t notMadeCode = DisplaysErrorCodes::code("isotopePatternNotMade");
constexpr std::int64_t notDeterminedCode = DisplaysErrorCodes::code("isotopeDistributionsNotDetermined");

Error isotopeError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// Passes neither a window nor an answer handler, so callers learn nothing of the button pressed.
// An empty informative text is left out.
void showModal(Alert::Style style, const QString& message, const QString& informative, const QString& button) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(button);
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

// An ID that leads to no Spectrum and a spectrum lacking either time both give none. patternTimes
// then treats that neighbour as if it did not exist.
std::optional<PeptideActionRules::SpectrumTimes> timesOf(ManagedObjectContext& context, const ManagedObjectID& id) {
  auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(id));
  if (spectrum == nullptr || !spectrum->startX2() || !spectrum->endX2()) return std::nullopt;
  return PeptideActionRules::SpectrumTimes{*spectrum->startX2(), *spectrum->endX2()};
}

// The time window of the spectra before, at and after spectrum in run.
PeptideActionRules::TimeWindow patternTimes(Chromatogram& run, const Spectrum& spectrum) {
  // A missing start or end time of the spectrum itself counts as 0, unlike that of a neighbour,
  // which is dropped.
  const PeptideActionRules::SpectrumTimes at{spectrum.startX2().value_or(0.0), spectrum.endX2().value_or(0.0)};
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const std::span<const ManagedObjectID> from = spectrumIDsFrom(*index, spectrum);
  std::optional<PeptideActionRules::SpectrumTimes> before, after;
  if (!from.empty()) {
    // The span begins at the spectrum and runs to the end of the index, so its length gives the
    // position. With 10 spectra and 4 in the span the position is 6: the one before is at index 5,
    // and from[1] is the one at index 7.
    const std::size_t position = index->size() - from.size();
    // At position 0 there is no earlier spectrum, and the subtraction would wrap around because
    // the position is unsigned.
    if (position > 0) before = timesOf(*run.managedObjectContext(), index->spectrumIDs[position - 1]);
    // A span of one means the spectrum is the last of the run, so no later one exists.
    if (from.size() > 1) after = timesOf(*run.managedObjectContext(), from[1]);
  }
  return PeptideActionRules::isotopePatternTimeWindow(before, at, after);
}

}  // namespace

Error withoutPeptideError() {
  return isotopeError(withoutPeptideCode, "No peptide defined to show the isotopic distribution.");
}

// Checks the input, then takes one of two ways to the same showRows: small requests are measured
// during the call, larger ones by an operation with a progress window whose completion shows the
// rows. Missing ions are reported before missing chromatograms, and either ends the call.
void showIsotopeDistributionWindow(ManagedObject& container, const std::vector<ManagedObject*>& ions,
                                   const std::vector<Chromatogram*>& chromatograms,
                                   const std::shared_ptr<IsotopeClusterDisplay>& display, QWidget* alertWindow,
                                   WindowServices* windowServices, const Starter& start, const IonWording& wording) {
  if (ions.empty()) {
    showModal(Alert::Style::warning, QString::fromUtf8(noDistribution), QString::fromUtf8(wording.noIons),
              QStringLiteral("OK"));
    return;
  }
  if (chromatograms.empty()) {
    showModal(Alert::Style::warning, QString::fromUtf8(noDistribution),
              QStringLiteral("No chromatogram found to extract the isotopic distribution of."), QStringLiteral("OK"));
    return;
  }
  // A handle rather than the reference, because the container may be deleted before a longer
  // measurement ends.
  ManagedObjectHandle shown(&container);
  std::weak_ptr<IsotopeClusterDisplay> asking(display);
  // Used by both ways. The window services are captured as a plain pointer and so have to outlive
  // the operation, while the container and the display are held in forms that can be tested for
  // being gone.
  const auto showRows = [shown, asking, windowServices](IsotopeDistributionWindowOpener::Rows rows) {
    IsotopeDistributionWindowOpener* windows =
        windowServices != nullptr ? windowServices->isotopeDistributionWindows() : nullptr;
    ManagedObject* object = shown.get();
    if (object == nullptr || windows == nullptr) {
      logWarning(displaysLogCategory, "No isotope distribution window can be opened here.");
      return;
    }
    windows->showIsotopeDistributions(*object, asking, std::move(rows));
  };
  // The numbers of ions and chromatograms decide. This way works on the objects themselves and
  // needs no ProcessServices, so it also works where the lookup below would fail.
  if (PeptideActionRules::measuresIsotopesAtOnce(ions.size(), chromatograms.size())) {
    showRows(IsotopeDistributionOperation::characterizeIsotopicDistributionForIons(ions, chromatograms));
    return;
  }
  // A container without a context yields no services, and the request then ends with a log entry
  // instead of an alert.
  const std::optional<ProcessServices> services =
      container.managedObjectContext() != nullptr ? ProcessServices::of(*container.managedObjectContext()) : std::nullopt;
  if (!services) {
    logError(displaysLogCategory, "Isotope distributions cannot be measured: the program's services are not available.");
    return;
  }
  // The operation gets IDs instead of pointers, so its request does not refer to objects that may
  // be deleted while it runs.
  std::vector<ManagedObjectID> chromatogramIDs, ionIDs;
  for (const Chromatogram* chromatogram : chromatograms) chromatogramIDs.push_back(chromatogram->objectID());
  for (const ManagedObject* ion : ions) ionIDs.push_back(ion->objectID());
  auto operation = std::make_shared<IsotopeDistributionOperation>(
      *services, IsotopeDistributionRequest{.ionObjectIDs = std::move(ionIDs),
                                            .chromatogramIDs = std::move(chromatogramIDs),
                                            .progressManager = makeProgressWindowManagerOnMainThread(*services)});
  // Becomes null if the window is destroyed during the measurement; the error alert is then begun
  // without a window.
  QPointer<QWidget> window(alertWindow);
  // Held weakly so that the completion block does not keep the operation, and the rows it holds,
  // alive.
  std::weak_ptr<IsotopeDistributionOperation> ran(operation);
  // Copied because wording is only a reference and may be gone when the completion runs.
  const std::string errorsOccurred = wording.errorsOccurred;
  auto completion = std::make_shared<BlockOperation>([ran, window, asking, showRows, errorsOccurred] {
    const std::shared_ptr<IsotopeDistributionOperation> done = ran.lock();
    // Once the display that asked has gone, nothing more is shown, not even the notice of a
    // cancellation.
    if (done == nullptr || asking.expired()) return;
    // Tested before the errors, so a cancelled run shows this one notice and no rows.
    if (done->isCancelled()) {
      showModal(Alert::Style::warning, QString::fromUtf8(noDistribution),
                QStringLiteral("The determination of the isotopic distribution was cancelled."), QStringLiteral("OK"));
      return;
    }
    const std::vector<Error> errors = done->errors();
    // All errors are gathered into a single alert. There is no return after it, so the rows the
    // operation holds are shown even when some measurements failed.
    if (const std::optional<Error> summed = customErrorFromErrorsCodeErrorMessage(
            errors, notDeterminedCode, errorsOccurred)) {
      auto* alert = new Alert();
      alert->setAlertStyle(Alert::Style::critical);
      alert->setMessageText(QString::fromStdString(summed->description()));
      alert->addButtonWithTitle(QStringLiteral("OK"));
      alert->beginSheetModalForWindow(window, nullptr);
    }
    // The container may have lost chromatograms meanwhile: the window shows the columns it has.
    showRows(done->ionIsotopeDistributions());
  });
  // Scheduling is left to the caller's Starter. The completion reads the operation's results, so
  // it has to run after the operation and while something still owns it.
  start(*services, operation, completion);
}

// Works out the m/z range and the time window, extracts the data, and only then looks for a pane,
// so a failure up to that point neither opens nor changes one. The summed spectrum is made last
// and replaces the placeholder.
Expected<void> displayIsotopicDistribution(DisplayPane_DisplayManager& manager, const PeptideIon& ion,
                                           MolecularReferenceGroup* referenceGroup, Chromatogram& chromatogram) {
  if (chromatogram.managedObjectContext() == nullptr || chromatogram.isDeleted())
    return unexpected(isotopeError(withoutChromatogramCode, "No chromatogram defined to show the isotopic distribution."));
  // The adjusted charge, not ion.charge, is used for the label shift, the mass and the range, so
  // that the three agree.
  const std::int64_t charge = PeptideActionRules::isotopeCharge(ion.charge);
  double mz = ion.mz;
  // Moves the view to the labelled form: an ion at m/z 500.0 whose group gives a shift of 4.0 is
  // shown around 504.0. Without a group the m/z stays as it is.
  if (referenceGroup != nullptr) mz += referenceGroup->deltaMZForPeptideSequenceCharge(ion.sequence, charge);
  // Derived from the shifted m/z, so the mass counted is that of the labelled peptide.
  const std::int64_t isotopes = PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(
      PeptideActionRules::peptideMass(mz, charge), isotopeIntensityRatio);
  if (isotopes <= 0)
    return unexpected(isotopeError(isotopeCountCode, "The number of isotopes to show could not be determined."));
  Spectrum* spectrum = spectrumAtTimePoint(chromatogram, ion.retentionTime);
  if (spectrum == nullptr)
    return unexpected(isotopeError(withoutSpectraCode, "No spectral data found to show the isotopic distribution."));
  // The one spectrum at the retention time decides for the whole sum; an unset flag counts as not
  // centroided.
  const bool centroided = spectrum->centroided().value_or(false);
  const PeptideActionRules::TimeWindow times = patternTimes(chromatogram, *spectrum);
  const std::shared_ptr<const SpectrumModel> model = chromatogram.spectrumModel();
  // Without a spectrum model the peak width is infinite, so isotopeRange has to accept a value
  // that is not finite.
  const double width = model != nullptr ? model->peakWidthAtX(mz) : std::numeric_limits<double>::infinity();
  const PeptideActionRules::IsotopeRange range = PeptideActionRules::isotopeRange(mz, charge, isotopes, width);
  const char* notGenerated = "The spectrum showing the isotope distribution could not be generated.";
  // Reads just the m/z range that is drawn at the end, so the summed spectrum holds no data beyond
  // the view. A change of the bounds has to be made in both places.
  Expected<std::vector<XYPoint>> data =
      spectrumDataFromTimeFromTimeToTimeBetweenXAndX(chromatogram, times.start, times.end, range.shownLower, range.shownUpper);
  if (!data)
    return unexpected(customErrorWithDomainCodeErrorMessage(data.error(), std::string(tessivaneErrorDomain),
                                                            notMadeCode, notGenerated));

  // A new pane needs a spectrum before the summed one exists, and this one fills the gap.
  Spectrum* placeholder = nullSpectrum(chromatogram);
  DisplayPane* pane =
      LinkedPaneLocator::locate(
          manager, LinkKind::IonSpectrum, paneIsExactly<Spectrum_Display>,
          [placeholder](const PaneEnvironment& environment) -> std::shared_ptr<DisplayPane_DisplayManager> {
            // Without a placeholder no pane is made, so only a pane that is already linked can
            // serve.
            if (placeholder == nullptr) return nullptr;
            return makeManager<Spectrum_DisplayManager>(
                environment, std::string(Spectrum_DisplayManager::spectrumViewNib), placeholder);
          },
          LinkedPaneLocator::Placement::newRowBelowPane)
          .pane;
  // A dynamic_cast of a null pointer gives null, so a missing pane, one of another type and one
  // with another manager all end in the single error below.
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(pane);
  auto* shownBy = spectrumPane != nullptr ? dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager()) : nullptr;
  if (shownBy == nullptr)
    return unexpected(isotopeError(notMadeCode, notGenerated));
  // A reused pane is switched to the placeholder too, so if the summing below fails it does not go
  // on showing the previous ion's spectrum.
  if (placeholder != nullptr) spectrumPane->displaySpectrum(placeholder);
  // Takes the data already extracted, together with the same time window, so the run is not read a
  // second time for the sum.
  Expected<Spectrum*> summed = newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(chromatogram, times.start, times.end,
                                                                                      *data, centroided);
  if (!summed)
    return unexpected(customErrorWithDomainCodeErrorMessage(summed.error(), std::string(tessivaneErrorDomain),
                                                            notMadeCode, notGenerated));
  // The spectrum is set before the range is drawn, as the drawing is meant for the new one.
  if (SpectrumView* view = shownBy->spectrumView()) view->setSpectrum(*summed);
  shownBy->drawSpectrumFromXToX(range.shownLower, range.shownUpper);
  // pane cannot be null here, since shownBy was reached through it. The title comes last, when the
  // summed spectrum is in place.
  pane->displayTitleOfContent();
  return {};
}

namespace {

// Stores the empty marker group, then makes the conversion into it with its progress window (which
// cancels it) and starts it.
void startConversion(ManagedObjectContext& context, const SequenceToMarkerSettings& settings,
                     std::function<void(const ManagedObjectID& groupID)> completion, const Starter& start) {
  // createMolecularMarkerGroup tested this before opening the sheet, so a failure here means the
  // services went away while the sheet was open.
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) return;
  Expected<MolecularMarkerGroup*> inserted = context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  // A failed insertion is carried on as a failed save, so both are reported by the same alert, and
  // save() is not called without a group.
  Expected<void> saved = inserted ? context.save() : Expected<void>(unexpected(inserted.error()));
  if (!saved) {
    const std::string reason = saved.error().description();
    showModal(Alert::Style::warning,
              QStringLiteral("Error when trying to generate a Molecular Marker Group from a database search group. The store "
                             "could not be saved."),
              reason.empty() ? QString() : QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)), QStringLiteral("Ok"));
    // Only an inserted group needs removing. No save follows, as the one just tried has failed.
    if (inserted) ignoreResult(context.deleteObject(*inserted), "the unsaved group goes with the next save");
    return;
  }
  // Taken after the save, so it names a stored group. The conversion and the completion both use
  // this ID and not the object pointer.
  const ManagedObjectID groupID = (*inserted)->objectID();
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(DatabaseSearchPeptide_DisplayManager::markerProgressMessage));
  Expected<std::shared_ptr<SequenceToMarkerConversion>> made =
      services->registry<RunOperationRegistry>().sequenceToMarkerConversion(
          {.settings = settings, .markerGroupID = groupID, .progressManager = progress});
  // Two kinds of failure meet here: an error, and a success that holds no conversion. The test of
  // made has to come first, because *made may be read only on success.
  if (!made || *made == nullptr) {
    logError(displaysLogCategory, "No marker group can be made: " + (made ? std::string("no conversion") : made.error().description()));
    ignoreResult(context.deleteObject(*inserted), "a group that cannot be deleted stays empty");
    // By now the empty group is already in the store, so its deletion has to be saved as well,
    // unlike after the failed save above.
    ignoreResult(context.save(), "the empty group goes with the next save");
    return;
  }
  std::shared_ptr<SequenceToMarkerConversion> conversion = *made;
  // The conversion was given this progress manager; if the handler held the conversion strongly,
  // the two could keep each other alive.
  std::weak_ptr<SequenceToMarkerConversion> cancelled(conversion);
  progress->setCancellationHandler([cancelled] {
    if (const std::shared_ptr<SequenceToMarkerConversion> running = cancelled.lock()) running->cancel();
  });
  // Captured as a plain pointer, so the context has to outlive the conversion.
  ManagedObjectContext* mainContext = &context;
  std::weak_ptr<SequenceToMarkerConversion> ran(conversion);
  auto finished = std::make_shared<BlockOperation>([ran, groupID, mainContext, completion = std::move(completion)] {
    const std::shared_ptr<SequenceToMarkerConversion> done = ran.lock();
    // A conversion that no longer exists is treated like a cancelled one: the notice appears and
    // the group is removed. The isotope window's completion stays silent in that case.
    if (done == nullptr || done->isCancelled()) {
      showModal(Alert::Style::warning, QStringLiteral("The Molecular Marker Group Generation was canceled."), QString(),
                QStringLiteral("Ok"));
      // Looked up again by ID, since the group may have been deleted meanwhile; then there is
      // nothing left to delete or save.
      if (Expected<ManagedObject*> group = mainContext->existingObjectWithID(groupID); group) {
        ignoreResult(mainContext->deleteObject(*group), "a group that cannot be deleted stays empty");
        if (Expected<void> saved = mainContext->save(); !saved)
          logError(displaysLogCategory, "The cancelled marker group could not be deleted: " + saved.error().description());
      }
      return;
    }
    std::vector<std::string> errors;
    for (const Error& error : done->errors()) errors.push_back(error.description());
    // Only a run without errors passes the group on, and the caller may leave completion empty.
    // With errors the caller is not called, and a report made from all of them is shown.
    if (errors.empty()) {
      if (completion) completion(groupID);
      return;
    }
    const PeptideActionRules::AlertTexts texts = PeptideActionRules::markerGenerationErrorReport(errors);
    showModal(Alert::Style::warning, QString::fromStdString(texts.messageText), QString::fromStdString(texts.informativeText),
              QStringLiteral("OK"));
  });
  start(*services, conversion, finished);
  // The window is shown after the start, and only if the conversion has a progress manager.
  if (conversion->progressManager() != nullptr) conversion->progressManager()->showWindow();
}

}  // namespace

// Checks everything the conversion needs, asks for confirmation in a sheet, and lets the sheet's
// callback start the work. The call itself makes no group; completion gets the group's ID later,
// or is not called when the user declines or the conversion fails.
void createMolecularMarkerGroup(ManagedObject& search, bool searchGroup, QWidget* sheetWindow, WindowServices* windows,
                                std::function<void(const ManagedObjectID& groupID)> completion, Starter start) {
  ManagedObjectContext* context = search.managedObjectContext();
  const std::optional<ProcessServices> services = context != nullptr ? ProcessServices::of(*context) : std::nullopt;
  PaneSheetOpener* sheets = windows != nullptr ? windows->paneSheets() : nullptr;
  // Tested before the sheet opens, so the user is not asked to confirm settings that could not be
  // used.
  if (!services || sheets == nullptr) {
    logError(displaysLogCategory, "No marker group can be made here: the conversion sheet is not available.");
    return;
  }
  auto* result = dynamic_cast<DatabaseSearchResult*>(&search);
  auto* join = dynamic_cast<DatabaseSearchJoin*>(&search);
  // The flag decides which cast has to succeed: with searchGroup a join is required, otherwise a
  // result. The pointer dereferenced for the settings below is therefore not null.
  if (searchGroup ? join == nullptr : result == nullptr) {
    logError(displaysLogCategory, "No marker group can be made: the object is no search result or search group.");
    return;
  }
  const SequenceToMarkerSettings settings =
      searchGroup ? SequenceToMarkerSettings::of(*join) : SequenceToMarkerSettings::of(*result);
  // The object can be deleted while the sheet is open, so the callback asks a handle instead of
  // keeping the reference.
  ManagedObjectHandle asked(&search);
  // The lambda is mutable because completion is moved out of it when the conversion starts, so it
  // can serve one confirmation only.
  sheets->beginSequenceToMarkerSheet(sheetWindow, settings,
                                     [asked, settings, completion = std::move(completion), start = std::move(start)](int returnCode) mutable {
                                       ManagedObject* stillThere = asked.get();
                                       // Nothing happens unless the object still exists, still has
                                       // a context and the sheet was confirmed. The null test must
                                       // precede the call on the object.
                                       if (stillThere == nullptr || stillThere->managedObjectContext() == nullptr ||
                                           returnCode != PaneSheetOpener::conversionConfirmed)
                                         return;
                                       startConversion(*stillThere->managedObjectContext(), settings, std::move(completion), start);
                                     });
}

}  // namespace tessivane::PeptideIsotopeActions
