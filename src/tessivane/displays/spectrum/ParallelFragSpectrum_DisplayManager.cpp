/*
 * Keeps the evaluated peaks of one spectrum and shows a chosen number of them as a rebuilt
 * spectrum in an embedded pane. displaySpectrumPeaks turns the leading peaks into x ranges,
 * ParallelFragmentRules gathers the points of the evaluated spectrum there, and showPoints writes
 * them to a display-only spectrum held by the inner manager. That inner manager and its spectrum
 * are made on demand by prepareInnerManager, which makeView and linkedDisplayManager both call
 * first. Setters work before a view is loaded, because makeView hands the stored values to a new
 * pane. decodeState restores what encodeState wrote, the inner manager included.
 */
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"

#include <filesystem>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/UndoManager.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrumLinkView.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ParallelFragmentRules.h"

namespace tessivane {

namespace {


// The writing counterpart of archivedNumbers: the order of the numbers is kept, since the position
// in the list is what pairs an m/z value with its distance.
ArchiveValue archiveValueOfNumbers(const std::vector<double>& numbers) {
  ArchiveValue::Array array;
  array.reserve(numbers.size());
  for (double number : numbers) array.emplace_back(number);
  return ArchiveValue(std::move(array));
}

// A missing key gives an empty list, while a value that is no list, or an item that is no number,
// is an error. A damaged record is thus refused as a whole rather than read with gaps that would
// shift the later positions.
Expected<std::vector<double>> archivedNumbers(const ArchiveValue::Dictionary& record, std::string_view key) {
  const auto found = record.find(std::string(key));
  if (found == record.end()) return std::vector<double>{};
  const ArchiveValue::Array* array = found->second.arrayValue();
  if (array == nullptr) return unexpected(Error::malformedInput(std::string(key) + " of the evaluated peaks is not a list"));
  std::vector<double> numbers;
  numbers.reserve(array->size());
  for (const ArchiveValue& item : *array) {
    const std::optional<double> number = item.doubleValue();
    if (!number) return unexpected(Error::malformedInput(std::string(key) + " of the evaluated peaks holds a value that is no number"));
    numbers.push_back(*number);
  }
  return numbers;
}

// An archive without the record decodes to an empty evaluation and is no error.
Expected<ChromatographicPeakMatch> decodedEvaluatedPeaks(KeyedUnarchiver& unarchiver) {
  if (!unarchiver.containsValueForKey(ParallelFragSpectrum_DisplayManager::evaluatedSpectrumPeaksKey))
    return ChromatographicPeakMatch{};
  Expected<ArchiveValue> value = unarchiver.decodeValue(ParallelFragSpectrum_DisplayManager::evaluatedSpectrumPeaksKey, AllowedTypes{});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Dictionary* record = value->dictionaryValue();
  if (record == nullptr) return unexpected(Error::malformedInput("the evaluated peaks are not a record"));
  Expected<std::vector<double>> xValues = archivedNumbers(*record, ParallelFragSpectrum_DisplayManager::xValuesKey);
  if (!xValues) return unexpected(xValues.error());
  Expected<std::vector<double>> distances = archivedNumbers(*record, ParallelFragSpectrum_DisplayManager::curveDistancesKey);
  if (!distances) return unexpected(distances.error());
  // Value i of one list belongs to value i of the other. Since a missing list reads as empty,
  // three m/z values with no distances compare as 3 against 0 and are refused too.
  if (xValues->size() != distances->size())
    return unexpected(Error::malformedInput("the evaluated peaks have as many m/z values as distances"));
  return ChromatographicPeakMatch{.curveDistances = std::move(*distances), .xValues = std::move(*xValues)};
}

// The fallback stands in for an absent key only; a value that is present but can't be decoded is
// returned as an error.
Expected<double> decodedDoubleOr(KeyedUnarchiver& unarchiver, std::string_view key, double fallback) {
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeDouble(key);
}

// An address that can't be decoded, an object that isn't found and an object of another class all
// give nullptr, so a caller can't tell them apart and must treat each as "not there".
template <typename T>
T* objectOfArchivedURI(const PaneEnvironment& environment, KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<Url> uri = unarchiver.decodeUrl(key);
  return uri ? dynamic_cast<T*>(environment.objectOfURI(uri->absoluteString)) : nullptr;
}

// The attributes a display-only spectrum takes over from the evaluated one.
void copyEvaluatedAttributes(const SpectrumSingle& evaluated, SpectrumSingle& temporary) {
  // Must stay false: preparedTemporarySpectrum takes a spectrum for reuse only while it is not
  // permanent.
  temporary.setIsPermanent(false);
  temporary.setStartX(evaluated.startX());
  temporary.setEndX(evaluated.endX());
  temporary.setPolarity(evaluated.polarity());
  temporary.setChromatogramDerived(evaluated.chromatogram());
  temporary.setSpectrumName(evaluated.spectrumName());
  const auto* source = dynamic_cast<const Spectrum*>(&evaluated);
  auto* target = dynamic_cast<Spectrum*>(&temporary);
  // The second x range exists only on Spectrum, so it is copied only when both sides are of that
  // class; another SpectrumSingle keeps just the attributes above.
  if (source != nullptr && target != nullptr) {
    target->setStartX2(source->startX2());
    target->setEndX2(source->endX2());
  }
  const auto* fragmentSource = dynamic_cast<const FragmentSpectrum*>(&evaluated);
  auto* fragmentTarget = dynamic_cast<FragmentSpectrum*>(&temporary);
  // Time and precursors exist only on fragment spectra; for other kinds the copy is complete here.
  if (fragmentSource == nullptr || fragmentTarget == nullptr) return;
  fragmentTarget->setTime(fragmentSource->time());
  for (PrecursorSelection* precursor : fragmentSource->precursorSelections())
    if (!fragmentTarget->mutablePrecursorSelections().insert(precursor))
      logWarning(displaysLogCategory, "A precursor of the evaluated spectrum was not given to the compared spectrum.");
}

// Gives the x values first and the y values second, with equal lengths and the order of the
// points; callers unpack the pair in that order.
std::pair<std::vector<double>, std::vector<double>> splitPoints(const std::vector<XYPoint>& points) {
  std::pair<std::vector<double>, std::vector<double>> values;
  values.first.reserve(points.size());
  values.second.reserve(points.size());
  for (const XYPoint& point : points) values.first.push_back(point.x), values.second.push_back(point.y);
  return values;
}

}  // namespace

// The spectrum may be nullptr and be set later. The changed mark is cleared after the represented
// object is set, so a new manager starts out unchanged whatever that setter does to the mark.
ParallelFragSpectrum_DisplayManager::ParallelFragSpectrum_DisplayManager(std::string nibName, SpectrumSingle* spectrum)
    : DisplayPane_DisplayManager(std::move(nibName)) {
  setRepresentedObject(RepresentedObject{.storedObject = spectrum});
  setHasChanges(false);
}

ParallelFragSpectrum_DisplayManager::~ParallelFragSpectrum_DisplayManager() {
  // The overlay laid over a linked chromatogram goes with the pane.
  removeLinkToChromSpectrum();
  // The inner manager is shared, so another owner may keep it alive beyond this object; its
  // delegate is cleared so that it doesn't call back into a destroyed manager.
  if (inner_ != nullptr) inner_->setDelegate(nullptr);
}

// ---- What the pane compares

SpectrumSingle* ParallelFragSpectrum_DisplayManager::evaluatedSpectrum() const {
  // A spectrum that was deleted while still being the represented object counts as none. Read the
  // evaluated spectrum through this method rather than from representedObject(), or that check is
  // lost.
  auto* spectrum = representedObject().storedObject.as<SpectrumSingle>();
  return spectrum != nullptr && !spectrum->isDeleted() ? spectrum : nullptr;
}

// The represented object has to be set first, because preparedTemporarySpectrum reads the
// evaluated spectrum back from it. The evaluated peaks are left as they are, so a caller changing
// the spectrum also passes its peaks to setEvaluatedSpectrumPeaks.
void ParallelFragSpectrum_DisplayManager::setEvaluatedSpectrum(SpectrumSingle* spectrum) {
  setRepresentedObject(RepresentedObject{.storedObject = spectrum});
  if (inner_ == nullptr) return;
  SpectrumSingle* temporary = preparedTemporarySpectrum();
  // A reused display-only spectrum is already the one shown and only had its points and attributes
  // replaced; just a newly made one has to be given to the view. The redraw below is needed in
  // both cases.
  if (temporary != nullptr && inner_->spectrumView() != nullptr && inner_->spectrum() != temporary)
    inner_->spectrumView()->setSpectrum(temporary);
  inner_->drawSpectrum();
}

// Only the stepper's maximum and the title change here; the rebuilt spectrum stays as it is until
// displaySpectrumPeaks is called. Without a loaded pane the peaks are just stored, and makeView
// applies them.
void ParallelFragSpectrum_DisplayManager::setEvaluatedSpectrumPeaks(ChromatographicPeakMatch peaks) {
  evaluatedPeaks_ = std::move(peaks);
  if (ParallelFragSpectrum_Display* pane = parallelPane()) {
    pane->setStepperMaximum(numberOfEvaluatedPeaks());
    pane->displayTitleOfContent();
  }
}

std::size_t ParallelFragSpectrum_DisplayManager::numberOfEvaluatedPeaks() const {
  // The smaller size keeps an index below this count valid in both lists, even when a caller
  // passed lists of different lengths: five m/z values with three distances count as three peaks.
  return std::min(evaluatedPeaks_.xValues.size(), evaluatedPeaks_.curveDistances.size());
}

void ParallelFragSpectrum_DisplayManager::setInfoText(std::string text) {
  infoText_ = std::move(text);
  if (ParallelFragSpectrum_Display* pane = parallelPane()) pane->showInfoText(infoText_);
}

// Without an evaluated spectrum the fixed placeholder span is used. With one, a missing bound
// counts as 0, so a spectrum with no start and an end of 800 gives the span 0 to 800.
std::vector<XYPoint> ParallelFragSpectrum_DisplayManager::emptyDisplayedSpectrumData() const {
  const SpectrumSingle* evaluated = evaluatedSpectrum();
  if (evaluated == nullptr) return ParallelFragmentRules::emptyDisplayPoints(ParallelFragmentRules::placeholderSpan);
  return ParallelFragmentRules::emptyDisplayPoints(ParallelFragmentRules::SpectrumSpan{evaluated->startX().value_or(0.0), evaluated->endX().value_or(0.0)});
}

// Takes the first entries of the evaluated peaks in their stored order and does no sorting, so the
// list must come with the smallest curve distance first for these to be the most similar ones.
// numberOfDisplayedPeaks_ is not touched; a caller that wants the count archived sets it
// separately.
void ParallelFragSpectrum_DisplayManager::displaySpectrumPeaks(std::int64_t count) {
  // The clamped count bounds the index in the loop below. With 12 evaluated peaks a request for 20
  // becomes 12, and a negative one becomes 0 and leads to the placeholder.
  const std::size_t shown = ParallelFragmentRules::clampedPeakCount(count, numberOfEvaluatedPeaks());
  SpectrumSingle* evaluated = evaluatedSpectrum();
  if (shown > 0 && evaluated == nullptr) return;
  std::vector<XYPoint> points;
  if (shown > 0) {
    std::vector<Interval> extensions;
    // A peak for which the spectrum finds no extension is passed over, so fewer peaks than the
    // count may appear.
    for (std::size_t i = 0; i < shown; ++i)
      if (std::optional<Interval> extension = evaluated->peakExtensionWithCentroidAtX(evaluatedPeaks_.xValues[i])) extensions.push_back(*extension);
    // The source reads from the evaluated spectrum through a captured plain pointer, so it must
    // not be kept beyond this call.
    const ParallelFragmentRules::RebuildSource source{
        .span = {evaluated->startX().value_or(0.0), evaluated->endX().value_or(0.0)},
        .xUncertaintyAtX = [evaluated](double x) { return evaluated->xUncertaintyAtX(x); },
        .pointsBetween = [evaluated](double a, double b) { return dataArrayBetweenXAndX(*evaluated, a, b); },
    };
    // The extensions are moved away here; don't use them afterwards.
    points = ParallelFragmentRules::rebuiltPeaks(std::move(extensions), source);
  }
  // No peak shown, or none of them with an extension: the placeholder rather than what was shown.
  if (points.empty()) points = emptyDisplayedSpectrumData();
  showPoints(points);
  // The pane is marked changed even if showPoints had no inner spectrum to write to or only logged
  // a failure.
  setHasChanges(true);
  invalidateState();
}

// Does nothing while there is no inner manager or it has no spectrum. A failed rebuild is logged
// and not reported to the caller.
void ParallelFragSpectrum_DisplayManager::showPoints(const std::vector<XYPoint>& points) {
  if (inner_ == nullptr) return;
  const SpectrumSingle* shown = inner_->spectrum();
  if (shown == nullptr) return;
  // The name handed on is the stem of the spectrum's current data file, without folder and
  // extension: "a/b.dat" gives "b". A spectrum that has no file yet falls back to
  // temporaryFileStem.
  const std::string fileName = std::filesystem::path(shown->dataFileRelativePath().value_or(std::string(temporaryFileStem))).stem().string();
  const auto [xValues, yValues] = splitPoints(points);
  if (Expected<void> shownPoints = inner_->points().redisplaySpectrumWithXValues(xValues, yValues, fileName, std::nullopt); !shownPoints)
    logWarning(displaysLogCategory, "The compared spectrum was not rebuilt: " + shownPoints.error().message());
}

// ---- The inner spectrum pane

SpectrumView* ParallelFragSpectrum_DisplayManager::displayedSpectrumView() const {
  return inner_ != nullptr ? inner_->spectrumView() : nullptr;
}

ParallelFragSpectrum_Display* ParallelFragSpectrum_DisplayManager::parallelPane() const {
  // Uses only a view that is already loaded and gives nullptr otherwise. The setters rely on this
  // to update a visible pane without causing one to be built.
  return dynamic_cast<ParallelFragSpectrum_Display*>(viewIfLoaded());
}

// The result always belongs to the evaluated spectrum's own context and entity. Calling this has
// effects: it either puts the placeholder over the points of the current display-only spectrum or
// inserts a new object into the context, so call it only when the shown points may be lost.
SpectrumSingle* ParallelFragSpectrum_DisplayManager::preparedTemporarySpectrum() {
  SpectrumSingle* evaluated = evaluatedSpectrum();
  ManagedObjectContext* context = evaluated != nullptr ? evaluated->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  const std::string entity = evaluated->entity().name();
  SpectrumSingle* current = inner_ != nullptr ? inner_->spectrum() : nullptr;
  // The points of a reused spectrum are overwritten, so a permanent or acquired one must never
  // pass this test. The entity has to match for the class-specific attributes to be copied, and
  // the context because the copied chromatogram and precursors are objects tied to it.
  const bool reusable = current != nullptr && !current->isPermanent() && !current->isAcquired() &&
                        current->entity().name() == entity && current->managedObjectContext() == context;
  if (reusable) {
    copyEvaluatedAttributes(*evaluated, *current);
    const auto [xValues, yValues] = splitPoints(emptyDisplayedSpectrumData());
    const std::string fileName = std::filesystem::path(current->dataFileRelativePath().value_or(std::string(temporaryFileStem))).stem().string();
    // A failure leaves the old points in place and is only logged; the spectrum is still returned,
    // with the new attributes.
    if (Expected<void> written = replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(*current, xValues, yValues, fileName); !written)
      logWarning(displaysLogCategory, "The compared spectrum keeps its points: " + written.error().message());
    return current;
  }
  Expected<SpectrumSingle*> made = context->insertNewObject<SpectrumSingle>(entity);
  if (!made) {
    logError(displaysLogCategory, "No spectrum was made to compare in: " + made.error().message());
    return nullptr;
  }
  SpectrumSingle& temporary = **made;
  copyEvaluatedAttributes(*evaluated, temporary);
  Chromatogram* run = evaluated->chromatogram();
  // The data file's path is derived from the run, so without a chromatogram the spectrum is
  // returned with no points written.
  if (run == nullptr) return &temporary;
  Expected<std::string> path = derivedDataFileRelativePath(*run, temporaryFileStem, temporary);
  const auto [xValues, yValues] = splitPoints(emptyDisplayedSpectrumData());
  // A path that couldn't be derived passes its error on into the same result, so both failures end
  // in the one warning below. Zero-intensity points are kept so that no placeholder point is
  // dropped for its intensity. The spectrum is returned even when nothing was written.
  Expected<void> written = path ? importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
                                      temporary, xValues, yValues, ZeroIntensityPoints::kept, *path, nullptr)
                                : Expected<void>(unexpected(path.error()));
  if (!written) logWarning(displaysLogCategory, "The compared spectrum has no points: " + written.error().message());
  return &temporary;
}

// Three cases: an inner manager with view and spectrum is left alone, one with a view but no
// spectrum is given a display-only spectrum, and one that is missing or has no view is replaced.
void ParallelFragSpectrum_DisplayManager::prepareInnerManager() {
  const bool lacksView = inner_ == nullptr || inner_->spectrumView() == nullptr;
  // This return has to come before preparedTemporarySpectrum, which would otherwise put the
  // placeholder over a rebuilt or restored spectrum each time a view or link is asked for.
  if (!lacksView && inner_->spectrum() != nullptr) return;
  SpectrumSingle* temporary = preparedTemporarySpectrum();
  if (!lacksView) {
    if (temporary != nullptr) inner_->spectrumView()->setSpectrum(temporary);
    return;
  }
  // The spectrum may be nullptr here, for instance without an evaluated spectrum; the inner
  // manager is made all the same, and a later call can fill it.
  auto inner = makeManager<Spectrum_DisplayManager>(environment(),
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), temporary);
  // The device width is carried over from the manager being replaced, which adoptInnerManager
  // releases next.
  if (inner_ != nullptr) inner->setDeviceWidth(inner_->deviceWidth());
  adoptInnerManager(std::move(inner));
}

// The one place that exchanges the inner manager, so that delegate and parent always fit. The old
// one loses its delegate first, as other owners may keep it alive. nullptr is allowed and leaves
// the pane without an inner manager until prepareInnerManager makes one.
void ParallelFragSpectrum_DisplayManager::adoptInnerManager(std::shared_ptr<Spectrum_DisplayManager> inner) {
  if (inner_ != nullptr) inner_->setDelegate(nullptr);
  inner_ = std::move(inner);
  if (inner_ == nullptr) return;
  inner_->setDelegate(this);
  inner_->setParentViewController(parentViewController());
}

// The inner manager has to follow each change of parent, as it is hosted through this pane and not
// placed in the grid by itself.
void ParallelFragSpectrum_DisplayManager::setParentViewController(PaneGridHost* parent) {
  DisplayPane_DisplayManager::setParentViewController(parent);
  if (inner_ != nullptr) inner_->setParentViewController(parent);
}

// The inner manager is prepared before the pane is made, so its view can be embedded at once. The
// stored peaks, threshold and info text are then applied, which covers values set or decoded
// before there was a view.
DisplayPane* ParallelFragSpectrum_DisplayManager::makeView() {
  prepareInnerManager();
  auto* pane = new ParallelFragSpectrum_Display(*this);
  if (inner_ != nullptr) {
    // The parent is brought in line before the inner view is asked for, and only if it differs.
    if (inner_->parentViewController() != parentViewController()) inner_->setParentViewController(parentViewController());
    pane->setSpectrumView(dynamic_cast<Spectrum_Display*>(inner_->view()));
    inner_->updateViewsTitleOfContent();
  }
  // A QSpinBox cuts its value down to its maximum, so the maximum goes in before the threshold is
  // applied to the pane.
  pane->setStepperMaximum(numberOfEvaluatedPeaks());
  pane->setSimilarityValue(similarityThreshold_);
  pane->showInfoText(infoText_);
  pane->displayTitleOfContent();
  return pane;
}

// ---- The link to a chromatogram pane

void ParallelFragSpectrum_DisplayManager::establishLinkToChromSpectrum(Spectrum_Display* pane) {
  // Asks for view(), unlike parallelPane(), which takes only a loaded view. The checks come before
  // the old link is removed, so a call with nullptr leaves an existing link in place; a valid call
  // replaces it, keeping at most one link view.
  auto* own = dynamic_cast<ParallelFragSpectrum_Display*>(view());
  if (pane == nullptr || own == nullptr || own->spectrumView() == nullptr) return;
  removeLinkToChromSpectrum();
  own->setChromSpecLinkView(new ParallelFragSpectrumLinkView(*own, *pane));
  own->addStaticConstraints();
}

// Can be called at any time, also without a link or a loaded pane, as the destructor and
// deleteWithUndo do. The link view leaves its superview before the pane forgets it, since
// afterwards it couldn't be reached from here.
void ParallelFragSpectrum_DisplayManager::removeLinkToChromSpectrum() {
  ParallelFragSpectrum_Display* pane = parallelPane();
  if (pane == nullptr) return;
  if (ParallelFragSpectrumLinkView* link = pane->chromSpecLinkView()) link->removeFromSuperviewWithoutNeedingDisplay();
  pane->setChromSpecLinkView(nullptr);
}

// ---- DisplayPaneDelegateProtocol

bool ParallelFragSpectrum_DisplayManager::allowLinkToView(std::int64_t /*linkKind*/, DisplayPane* /*view*/) { return true; }

// Not a plain getter: a missing inner manager is made here, which can insert a display-only
// spectrum, so that a link always has a manager to attach to.
DisplayPane_DisplayManager* ParallelFragSpectrum_DisplayManager::linkedDisplayManager() {
  prepareInnerManager();
  return inner_.get();
}

// ---- The pane's life

std::string ParallelFragSpectrum_DisplayManager::titleOfContent() const {
  return inner_ != nullptr ? inner_->titleOfContent() : std::string();
}

// Adds the evaluated spectrum's chromatogram to the objects the base class reports; a deleted
// spectrum adds nothing.
std::vector<ManagedObject*> ParallelFragSpectrum_DisplayManager::dataObjects() const {
  std::vector<ManagedObject*> objects = DisplayPane_DisplayManager::dataObjects();
  if (const SpectrumSingle* evaluated = evaluatedSpectrum(); evaluated != nullptr && evaluated->chromatogram() != nullptr)
    objects.push_back(evaluated->chromatogram());
  return objects;
}

// The link goes first, while the pane can still be reached, then the inner manager, then this one.
// The parent must be read for the undo step before the inner manager's is set to nullptr, or Undo
// would restore it without a parent.
void ParallelFragSpectrum_DisplayManager::deleteWithUndo(UndoManager* undo) {
  removeLinkToChromSpectrum();
  if (inner_ != nullptr) {
    if (undo != nullptr) {
      // Held weakly so that the undo step doesn't keep the inner manager alive; if it is gone by
      // then, the step does nothing.
      std::weak_ptr<Spectrum_DisplayManager> inner = inner_;
      undo->registerUndo(this, [inner, parent = parentViewController()] {
        if (auto restored = inner.lock()) {
          restored->setParentViewController(parent);
          restored->updateViewsTitleOfContent();
        }
      });
    }
    // The inner manager's deletion takes its display-only spectrum along (Undo brings it back).
    inner_->setParentViewController(nullptr);
    inner_->deleteWithUndo(undo);
  }
  DisplayPane_DisplayManager::deleteWithUndo(undo);
}

// For a manager of another kind nothing happens at all, not even the base class's part. The inner
// managers are matched only when both sides have one.
void ParallelFragSpectrum_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* parallel = dynamic_cast<ParallelFragSpectrum_DisplayManager*>(&other);
  if (parallel == nullptr) return;
  DisplayPane_DisplayManager::mutateToViewController(other);
  if (inner_ != nullptr && parallel->inner_ != nullptr) inner_->mutateToViewController(*parallel->inner_);
}

// ---- Archives

void ParallelFragSpectrum_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  // Parts that don't exist, such as a deleted evaluated spectrum or an inner manager not made yet,
  // are left out rather than written empty; decodeState checks for each such key. The inner
  // manager is stored as an archive of its own within this one.
  DisplayPane_DisplayManager::encodeState(archiver);
  if (const SpectrumSingle* evaluated = evaluatedSpectrum()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*evaluated)});
  if (const SpectrumView* view = displayedSpectrumView()) archiver.encodeUrl(displayedSpectrumURIKey, Url{uriOfObject(*view)});
  if (inner_ != nullptr) archiver.encodeData(spectrumViewDisplayManagerKey, environment().kinds().encode(*inner_));
  archiver.encodeValue(evaluatedSpectrumPeaksKey,
                       ArchiveValue(ArchiveValue::Dictionary{{std::string(xValuesKey), archiveValueOfNumbers(evaluatedPeaks_.xValues)},
                                                             {std::string(curveDistancesKey), archiveValueOfNumbers(evaluatedPeaks_.curveDistances)}}));
  archiver.encodeInteger(numberOfDisplayedPeaksKey, numberOfDisplayedPeaks_);
  archiver.encodeDouble(similarityThresholdKey, similarityThreshold_);
  archiver.encodeString(infoTextKey, infoText_);
  archiver.encodeDouble(timeIntervalLocationKey, timeInterval_.location);
  archiver.encodeDouble(timeIntervalLengthKey, timeInterval_.length);
}

Data ParallelFragSpectrum_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const SpectrumSingle* evaluated = evaluatedSpectrum()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*evaluated)});
  if (const SpectrumView* view = displayedSpectrumView()) archiver.encodeUrl(displayedSpectrumURIKey, Url{uriOfObject(*view)});
  return archiver.encodedData();
}

// After the base class's part, values are decoded into locals and the members are assigned only
// once nothing can fail any more. A malformed archive therefore leaves this class's own members as
// they were. Keep new keys to that pattern: decode and check above, assign below.
Expected<void> ParallelFragSpectrum_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  Expected<ChromatographicPeakMatch> peaks = decodedEvaluatedPeaks(unarchiver);
  if (!peaks) return unexpected(peaks.error());
  std::int64_t displayed = 0;
  if (unarchiver.containsValueForKey(numberOfDisplayedPeaksKey)) {
    Expected<std::int64_t> count = unarchiver.decodeInteger(numberOfDisplayedPeaksKey);
    if (!count) return unexpected(count.error());
    displayed = *count;
  }
  Expected<double> threshold = decodedDoubleOr(unarchiver, similarityThresholdKey, 0.0);
  Expected<double> location = decodedDoubleOr(unarchiver, timeIntervalLocationKey, 0.0);
  Expected<double> length = decodedDoubleOr(unarchiver, timeIntervalLengthKey, 0.0);
  // Checks the three results together; they are dereferenced below without another test.
  for (const Expected<double>* number : {&threshold, &location, &length})
    if (!*number) return unexpected(number->error());
  std::string info;
  if (unarchiver.containsValueForKey(infoTextKey)) {
    Expected<std::string> text = unarchiver.decodeString(infoTextKey);
    if (!text) return unexpected(text.error());
    info = std::move(*text);
  }
  std::shared_ptr<Spectrum_DisplayManager> inner;
  if (unarchiver.containsValueForKey(spectrumViewDisplayManagerKey)) {
    Expected<Data> data = unarchiver.decodeData(spectrumViewDisplayManagerKey);
    if (!data) return unexpected(data.error());
    // The cast gives nullptr for a pane of another kind, which is refused just like one that
    // reports it couldn't be restored.
    inner = std::dynamic_pointer_cast<Spectrum_DisplayManager>(environment().decodePane(*data));
    if (inner == nullptr || inner->couldNotBeRestored())
      return unexpected(Error::malformedInput("the embedded spectrum display is not a spectrum display"));
  }
  // A stored object that is gone leaves its part unset.
  if (unarchiver.containsValueForKey(representedObjectURIKey))
    setRepresentedObject(RepresentedObject{
        .storedObject = objectOfArchivedURI<SpectrumSingle>(environment(), unarchiver, representedObjectURIKey)});
  // The view named here takes precedence over the one the inner manager restored by itself, and is
  // set only if it differs. Without an inner manager it is ignored.
  if (unarchiver.containsValueForKey(displayedSpectrumURIKey) && inner != nullptr)
    if (auto* view = objectOfArchivedURI<SpectrumView>(environment(), unarchiver, displayedSpectrumURIKey);
        view != nullptr && view != inner->spectrumView())
      inner->setSpectrumView(view);
  evaluatedPeaks_ = std::move(*peaks);
  numberOfDisplayedPeaks_ = displayed;
  similarityThreshold_ = *threshold;
  infoText_ = std::move(info);
  timeInterval_ = Interval{*location, *length};
  // Also run with nullptr when the archive held no inner manager: the previous one is then
  // released, and prepareInnerManager makes a new one when it is needed.
  adoptInnerManager(std::move(inner));
  // Comes last so that nothing set during decoding leaves a freshly restored pane marked as
  // changed.
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
