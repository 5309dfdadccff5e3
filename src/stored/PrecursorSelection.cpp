// PrecursorSelection - one precursor isolation of a chromatogram with the fragment spectra recorded from it.
#include "stored/PrecursorSelection.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "numerics/FloatLimits.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/extraction/ExtractionLaunch.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/MzMLSpectrumElements.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {

std::optional<double> PrecursorSelection::mz() const {
  return primitiveValue<std::optional<double>>(Keys::mz);
}
void PrecursorSelection::setMz(std::optional<double> value) {
  setPrimitiveValue(Keys::mz, value);
}
std::optional<std::int32_t> PrecursorSelection::charge() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::charge);
}
void PrecursorSelection::setCharge(std::optional<std::int32_t> value) {
  setPrimitiveValue(Keys::charge, value);
}
std::optional<double> PrecursorSelection::intensity() const {
  return primitiveValue<std::optional<double>>(Keys::intensity);
}
void PrecursorSelection::setIntensity(std::optional<double> value) {
  setPrimitiveValue(Keys::intensity, value);
}
std::optional<double> PrecursorSelection::selectionLowerOffset() const {
  return primitiveValue<std::optional<double>>(Keys::selectionLowerOffset);
}
void PrecursorSelection::setSelectionLowerOffset(std::optional<double> value) {
  setPrimitiveValue(Keys::selectionLowerOffset, value);
}
std::optional<double> PrecursorSelection::selectionUpperOffset() const {
  return primitiveValue<std::optional<double>>(Keys::selectionUpperOffset);
}
void PrecursorSelection::setSelectionUpperOffset(std::optional<double> value) {
  setPrimitiveValue(Keys::selectionUpperOffset, value);
}

Chromatogram* PrecursorSelection::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void PrecursorSelection::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
std::vector<FragmentSpectrum*> PrecursorSelection::fragmentSpectra() const {
  return toManyValue<FragmentSpectrum>(Keys::fragmentSpectra);
}
RelationshipSet PrecursorSelection::mutableFragmentSpectra() {
  return mutableSetValue(Keys::fragmentSpectra);
}
std::vector<ChromatogramSpectrum*> PrecursorSelection::chromatogramSpectra() const {
  return toManyValue<ChromatogramSpectrum>(Keys::chromatogramSpectra);
}
RelationshipSet PrecursorSelection::mutableChromatogramSpectra() {
  return mutableSetValue(Keys::chromatogramSpectra);
}

namespace {

constexpr std::size_t threadedSummingCount = 11;

NumberFormatter selectionNumberFormatter() {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setMinimumIntegerDigits(1);
  formatter.setMinimumFractionDigits(0);
  formatter.setMaximumFractionDigits(2);
  return formatter;
}

}  // namespace

namespace {

// The fragment spectra of selection that belong to its own chromatogram, run: only those count.
Predicate ownFragmentSpectraPredicate(Chromatogram& run, const PrecursorSelection& selection) {
  auto& self = const_cast<PrecursorSelection&>(selection);
  return Predicate::andPredicate(
      {Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &run),
       Predicate::keyPath(FragmentSpectrum::Keys::precursorSelections, PredicateOperator::contains, &self)});
}

}  // namespace

std::shared_ptr<const SpectrumTimeIndex> PrecursorSelection::fragmentSpectrumIndex() const {
  if (fragmentSpectrumIndex_) return fragmentSpectrumIndex_;
  auto index = std::make_shared<const SpectrumTimeIndex>();
  if (Chromatogram* run = chromatogram()) {
    Predicate predicate = ownFragmentSpectraPredicate(*run, *this);
    const std::string key = fmt::format("FragmentSpectrum of selection {} in {}", objectID().uriRepresentation(),
                                        run->objectID().uriRepresentation());
    Expected<std::shared_ptr<const SpectrumTimeIndex>> fetched = SpectrumTimeIndex::fetchShared(
        *managedObjectContext(), "FragmentSpectrum", std::move(predicate), objectID().storeIdentifier(), key,
        DerivedValueReads::rowsAndMembers);  // the selection's spectra are members of a join
    if (!fetched) {
      managedObjectContext()->noteReadError(fetched.error().withContext(fmt::format(
          "{}: the time index of its fragment spectra could not be read", objectID().uriRepresentation())));
      static const auto noSpectra = std::make_shared<const SpectrumTimeIndex>();
      return noSpectra;
    }
    index = std::move(*fetched);
  }
  fragmentChromatogramDeltaTimeMin_ = index->smallestPositiveStep().value_or(largestFloat);
  fragmentSpectrumIndex_ = std::move(index);
  return fragmentSpectrumIndex_;
}

void PrecursorSelection::adoptFragmentSpectrumIndex(std::shared_ptr<const SpectrumTimeIndex> index) {
  if (!index) return;
  fragmentChromatogramDeltaTimeMin_ = index->smallestPositiveStep().value_or(largestFloat);
  fragmentSpectrumIndex_ = std::move(index);
}

void PrecursorSelection::dropFragmentSpectrumIndex() {
  fragmentSpectrumIndex_.reset();
  fragmentChromatogramDeltaTimeMin_.reset();
}

void PrecursorSelection::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  dropFragmentSpectrumIndex();
}

void PrecursorSelection::didChangeRelationship(std::string_view key) {
  StoredObject::didChangeRelationship(key);
  if (key == Keys::fragmentSpectra || key == Keys::chromatogram) dropFragmentSpectrumIndex();
}

void PrecursorSelection::didMergeChanges(const ObjectIDChanges& changes) {
  StoredObject::didMergeChanges(changes);
  if (namesSpectra(changes)) dropFragmentSpectrumIndex();
}

double PrecursorSelection::fragmentChromatogramDeltaTimeMin() const {
  if (!fragmentChromatogramDeltaTimeMin_) fragmentSpectrumIndex();  // sets the step along with the index
  return fragmentChromatogramDeltaTimeMin_.value_or(largestFloat);
}

FragmentSpectrum* PrecursorSelection::firstFragmentSpectrum() const {
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (index->empty()) return nullptr;
  return dynamic_cast<FragmentSpectrum*>(managedObjectContext()->objectWithID(index->spectrumIDs.front()));
}

FragmentSpectrum* PrecursorSelection::fragmentSpectrumAtTimePoint(double t) {
  FragmentSpectrum* first = firstFragmentSpectrum();
  if (first == nullptr || first->startX2().value_or(0.0) >= t) return first;
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (index->empty()) return nullptr;
  const std::size_t position = index->positionAtTimePoint(t, lastAccessedFragmentSpectrumIndex_);
  return dynamic_cast<FragmentSpectrum*>(managedObjectContext()->objectWithID(index->spectrumIDs[position]));
}

std::optional<std::size_t> PrecursorSelection::positionInIndex(const FragmentSpectrum* spectrum) const {
  if (spectrum == nullptr) return std::nullopt;
  const std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
  if (std::find(selections.begin(), selections.end(), this) == selections.end()) return std::nullopt;
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (index->empty()) return std::nullopt;
  const ManagedObjectID id = spectrum->objectID();
  // Its start time leads to the last entry of that time; equal start times lie just before it.
  const double start = spectrum->startX2().value_or(0.0);
  for (std::size_t i = index->lastPositionStartingAtOrBefore(start) + 1; i-- > 0 && index->timeIndex[i] == start;)
    if (index->spectrumIDs[i] == id) return i;
  const auto found = std::find(index->spectrumIDs.begin(), index->spectrumIDs.end(), id);
  if (found == index->spectrumIDs.end()) return std::nullopt;
  return static_cast<std::size_t>(found - index->spectrumIDs.begin());
}

FragmentSpectrum* PrecursorSelection::nextFragmentSpectrumTo(const FragmentSpectrum* spectrum) const {
  const std::optional<std::size_t> position = positionInIndex(spectrum);
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (!position || *position + 1 >= index->size()) return nullptr;
  return dynamic_cast<FragmentSpectrum*>(managedObjectContext()->objectWithID(index->spectrumIDs[*position + 1]));
}

FragmentSpectrum* PrecursorSelection::formerFragmentSpectrumTo(const FragmentSpectrum* spectrum) const {
  const std::optional<std::size_t> position = positionInIndex(spectrum);
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (!position || *position == 0 || *position >= index->size()) return nullptr;
  return dynamic_cast<FragmentSpectrum*>(managedObjectContext()->objectWithID(index->spectrumIDs[*position - 1]));
}

std::optional<std::vector<ManagedObjectID>> PrecursorSelection::fragmentSpectrumIDsBetweenTimeAndTime(
    std::optional<double> t1, std::optional<double> t2) const {
  if (!t1 || !t2) return std::nullopt;
  const double earlier = std::min(*t1, *t2);
  const double later = std::max(*t1, *t2);
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex();
  if (index->empty()) return std::vector<ManagedObjectID>{};
  const auto [first, end] = index->windowPositions(earlier, later);
  return std::vector<ManagedObjectID>(index->spectrumIDs.begin() + static_cast<std::ptrdiff_t>(first),
                                      index->spectrumIDs.begin() + static_cast<std::ptrdiff_t>(end));
}

std::optional<std::vector<FragmentSpectrum*>> PrecursorSelection::fragmentSpectraBetweenTimeAndTime(
    std::optional<double> t1, std::optional<double> t2) {
  std::optional<std::vector<ManagedObjectID>> ids = fragmentSpectrumIDsBetweenTimeAndTime(t1, t2);
  if (!ids) return std::nullopt;
  std::vector<FragmentSpectrum*> spectra;
  if (!ids->empty()) {
    FetchRequest request;
    request.entityName = "FragmentSpectrum";
    request.predicate = Predicate::withFormat("SELF IN %@", {*ids}).value_or(Predicate::falsePredicate());
    request.sortDescriptors = {SortDescriptor{"startX2"}};
    request.returnsObjectsAsFaults = false;
    Expected<ObjectList> objects = managedObjectContext()->executeFetchRequest(request);
    if (!objects) {
      managedObjectContext()->noteReadError(objects.error().withContext(
          fmt::format("{}: the fragment spectra of a time window could not be read", objectID().uriRepresentation())));
      return std::nullopt;
    }
    for (ManagedObject* object : *objects)
      if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) spectra.push_back(spectrum);
  }
  if (spectra.empty())
    if (FragmentSpectrum* middle = fragmentSpectrumAtTimePoint((*t1 + *t2) / 2)) spectra.push_back(middle);
  return spectra;
}

std::optional<std::vector<FragmentSpectrum*>> PrecursorSelection::fragmentSpectraOfWideTimeWindow(
    std::optional<double> t1, std::optional<double> t2) {
  Chromatogram* run = chromatogram();
  if (!t1 || !t2 || run == nullptr || fragmentSpectrumIndex_) return fragmentSpectraBetweenTimeAndTime(t1, t2);
  FetchRequest request;
  request.entityName = "FragmentSpectrum";
  request.predicate = ownFragmentSpectraPredicate(*run, *this);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
  request.returnsObjectsAsFaults = false;
  request.affectedStoreIdentifier = objectID().storeIdentifier();
  Expected<ObjectList> objects = managedObjectContext()->executeFetchRequest(request);
  // The reading in two requests notes what went wrong.
  if (!objects) return fragmentSpectraBetweenTimeAndTime(t1, t2);
  std::vector<FragmentSpectrum*> all;
  all.reserve(objects->size());
  for (ManagedObject* object : *objects)
    if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) all.push_back(spectrum);
  auto index = std::make_shared<const SpectrumTimeIndex>(
      SpectrumTimeIndex::ofSpectra(std::vector<const Spectrum*>(all.begin(), all.end())));
  adoptFragmentSpectrumIndex(index);
  std::vector<FragmentSpectrum*> spectra;
  if (!index->empty()) {
    const auto [first, end] = index->windowPositions(std::min(*t1, *t2), std::max(*t1, *t2));
    spectra.assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (spectra.empty())
    if (FragmentSpectrum* middle = fragmentSpectrumAtTimePoint((*t1 + *t2) / 2)) spectra.push_back(middle);
  return spectra;
}

std::optional<std::vector<PrecursorSelection::FragmentSpectrumFile>>
PrecursorSelection::fragmentSpectrumFilesOfWideTimeWindow(std::optional<double> t1, std::optional<double> t2) {
  Chromatogram* run = chromatogram();
  if (!t1 || !t2 || run == nullptr || fragmentSpectrumIndex_) return std::nullopt;
  constexpr std::string_view idKey = "objectID";
  FetchRequest request;
  request.entityName = "FragmentSpectrum";
  request.predicate = ownFragmentSpectraPredicate(*run, *this);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = StoredSpectrumFile::propertiesToFetch();
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID(std::string(idKey)));
  request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(Spectrum::Keys::startX2)));
  request.propertiesToFetch.push_back(
      PropertyToFetch::property(std::string(SpectrumSingle::Keys::mySpectrumModelData)));
  request.affectedStoreIdentifier = objectID().storeIdentifier();
  Expected<std::vector<FetchedDictionary>> rows = managedObjectContext()->executeFetchRequestForDictionaries(request);
  if (!rows) return std::nullopt;
  std::vector<FragmentSpectrumFile> all;
  all.reserve(rows->size());
  auto index = std::make_shared<SpectrumTimeIndex>();
  index->spectrumIDs.reserve(rows->size());
  index->timeIndex.reserve(rows->size());
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID(idKey);
    if (id == nullptr) return std::nullopt;
    const FetchedValue* model = row.value(SpectrumSingle::Keys::mySpectrumModelData);
    const PropertyValue* modelValue = model != nullptr ? std::get_if<PropertyValue>(model) : nullptr;
    const Data* modelData = modelValue != nullptr ? std::get_if<Data>(modelValue) : nullptr;
    const double startTime = numberOfFetchedRow(row, Spectrum::Keys::startX2).value_or(0.0);
    all.push_back({*id, startTime, StoredSpectrumFile::ofRow(row), modelData != nullptr && !modelData->empty()});
    index->spectrumIDs.push_back(*id);
    index->timeIndex.push_back(startTime);
  }
  if (index->empty()) return std::nullopt;
  const auto [first, end] = index->windowPositions(std::min(*t1, *t2), std::max(*t1, *t2));
  if (first == end) return std::nullopt;
  adoptFragmentSpectrumIndex(std::move(index));
  return std::vector<FragmentSpectrumFile>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                           all.begin() + static_cast<std::ptrdiff_t>(end));
}

std::optional<PrecursorSelection::SummedFragmentSpectrum> PrecursorSelection::summedFragmentSpectrumFromTimeToTime(
    double t1, double t2) {
  const double earlier = std::min(t1, t2);
  const double later = std::max(t1, t2);
  const std::optional<std::vector<FragmentSpectrum*>> spectra = fragmentSpectraBetweenTimeAndTime(earlier, later);
  Chromatogram* run = chromatogram();
  if (!spectra || run == nullptr) return std::nullopt;
  const std::vector<SpectrumSingle*> summed(spectra->begin(), spectra->end());
  const std::shared_ptr<const SpectrumModel> model = run->fragmentSpectrumModel();
  Expected<std::optional<SummedSpectrum>> sum =
      sumSpectraOnModelGrid(summed, model.get(), *managedObjectContext(), "fragmentSpectrum", earlier, later);
  if (!sum) {
    reportSummingFailure(sum.error());
    return std::nullopt;
  }
  return std::move(*sum);
}

std::shared_ptr<Operation>
PrecursorSelection::fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  const std::optional<std::vector<ManagedObjectID>> ids =
      fragmentSpectrumIDsBetweenTimeAndTime(std::min(t1, t2), std::max(t1, t2));
  if (ids && ids->size() >= threadedSummingCount)
    return threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
        t1, t2, std::move(displayBlock), std::move(completion));
  singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(t1, t2, std::move(displayBlock),
                                                                                  std::move(completion));
  return nullptr;
}

void PrecursorSelection::singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  std::optional<SummedFragmentSpectrum> summed = summedFragmentSpectrumFromTimeToTime(t1, t2);
  if (!summed) return;
  auto display =
      std::make_shared<BlockOperation>([summed = std::move(*summed), displayBlock = std::move(displayBlock)] {
        if (displayBlock) displayBlock(summed.name, summed.mzValues, summed.intensities);
      });
  MainQueue& mainQueue = MainQueue::shared();
  if (!mainQueue.addOperation(display)) return;
  if (completion && completion->addDependency(display)) ignoreResult(mainQueue.addOperation(completion), "the main queue refuses operations only while the process ends");
}

std::shared_ptr<Operation>
PrecursorSelection::threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    double t1, double t2, FragmentSpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return nullptr;
  const double earlier = std::min(t1, t2);
  Expected<std::shared_ptr<SpectrumAdding>> made =
      RunOperationRegistry::of(run->managedObjectContext())
          .newSpectrumAdding({.chromatogramID = run->objectID(),
                              .timeRange = Interval{earlier, std::max(t1, t2) - earlier},
                              .displayBlock = std::move(displayBlock),
                              .isFragmentSpectrum = true,
                              .precursorID = objectID()});
  if (!made) {
    presentErrorWithMessage(made.error(), "The fragment spectra could not be summed.");
    return nullptr;
  }
  std::shared_ptr<SpectrumAdding> adding = std::move(*made);
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  if (!services || !launchExtractionOnDefaultQueue(*services, adding, {}, spectrumGenerationFinishedReason, completion))
    return nullptr;
  return adding;
}

std::string PrecursorSelection::description() const {
  const NumberFormatter formatter = selectionNumberFormatter();
  std::string text = formatter.stringFromNumber(mz().value_or(0.0));
  // Missing offsets count as 0, so a selection without offsets shows its m/z alone.
  const double lower = selectionLowerOffset().value_or(0.0);
  const double upper = selectionUpperOffset().value_or(0.0);
  if (lower != upper)
    text += fmt::format("-{}+{},", formatter.stringFromNumber(lower), formatter.stringFromNumber(upper));
  else if (lower != 0)
    text += fmt::format("\u00B1{}", formatter.stringFromNumber(lower));
  return text;
}

void PrecursorSelection::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeUrl(precursorURIKey, Url{objectID().uriRepresentation()});
}

PrecursorSelection* PrecursorSelection::initWithCoder(const KeyedUnarchiver& unarchiver,
                                                      ManagedObjectContext& context) {
  Expected<Url> uri = unarchiver.decodeUrl(precursorURIKey);
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (!uri || coordinator == nullptr) return nullptr;
  const std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(uri->absoluteString);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  return object ? dynamic_cast<PrecursorSelection*>(*object) : nullptr;
}

XMLElement PrecursorSelection::mzMLElementWithPrecursorAttributesAndCollisionEnergy(
    const std::vector<XMLElement::Attribute>& attributes, std::optional<double> collisionEnergy) const {
  return mzMLPrecursorElement({.mz = mz(), .charge = charge(), .intensity = intensity()}, attributes, collisionEnergy);
}

}  // namespace tessivane
