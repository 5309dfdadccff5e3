// PrecursorList - its candidates, the figures computed about them, and its copy.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"
#include "stored/PrecursorList.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/identifications/StoredCopies.h"
#include "stored/markers/CorrelatedPrecursorArchive.h"

namespace tessivane {
namespace {

// What the background work finds about a list's candidates.
struct CandidateFigures {
  // The maxima start at 0, so a list without candidates reports 0 for all three.
  std::int64_t maximumCorrelationCount = 0;
  double maximumFragmentIntensity = 0;
  double maximumPrecursorIntensity = 0;
  // Keeps this value when no candidate has a positive distance; applyFigures tests for it before
  // it uses the minimum.
  double minimumCurveDistance = std::numeric_limits<double>::max();
};

// Brings the intensities up to date where needed (flagging that some were), then takes the
// figures. A curve distance of 0, below 0 or not a number stays out of the minimum.
CandidateFigures figuresOfCandidates(const CorrelatedPrecursorArray& candidates, std::atomic<bool>& updated) {
  // Holds the same shared objects as the full list, so the intensities refreshed through it are
  // the ones the loop below reads.
  CorrelatedPrecursorArray flagged;
  std::ranges::copy_if(candidates, std::back_inserter(flagged),
                       [](const auto& candidate) { return candidate->requiresIntensitiesUpdate(); });
  if (!flagged.empty()) {
    updated = true;
    CorrelatedPrecursor::updateIntensitiesOf(flagged);
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate : flagged) candidate->setRequiresIntensitiesUpdate(false);
  }
  CandidateFigures figures;
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : candidates) {
    figures.maximumCorrelationCount = std::max(figures.maximumCorrelationCount, candidate->numberOfCorrelatedFragments());
    figures.maximumFragmentIntensity = std::max(figures.maximumFragmentIntensity, candidate->fragmentsIntensity());
    figures.maximumPrecursorIntensity = std::max(figures.maximumPrecursorIntensity, candidate->precursorIntensity());
    if (candidate->curveDistance() > 0)
      figures.minimumCurveDistance = std::min(figures.minimumCurveDistance, candidate->curveDistance());
  }
  return figures;
}

}  // namespace

PrecursorList::~PrecursorList() {
  // The observer captures a plain pointer to the list, so it is cancelled before anything else is
  // torn down.
  outsideChanges_.cancel();
  dropCache();
}

void PrecursorList::dropCache() const {
  // Candidates that outlive the list must not reach its context through a dangling pointer.
  if (cache_)
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate : *cache_) candidate->setManagedObjectContext(nullptr);
  cache_.reset();
  // Lets the next call of correlatedPrecursors read the archive again.
  cacheLoaded_ = false;
}

// Gives candidates this list's context and ID. It dereferences each entry, so the array must be
// free of nulls.
void PrecursorList::stamp(const CorrelatedPrecursorArray& candidates) const {
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : candidates) {
    candidate->setManagedObjectContext(managedObjectContext());
    candidate->setPrecursorListID(objectID());
  }
}

void PrecursorList::watchForOutsideChanges() const {
  // One observer is enough, and both the getter and the setter come through here.
  if (outsideChanges_.isActive()) return;
  auto* self = const_cast<PrecursorList*>(this);
  outsideChanges_ = self->observe(std::string(Keys::correlatedPrecursors), [self](const Change&) {
    // While setCorrelatedPrecursors writes the archive itself, the change is its own and the cache
    // it has just filled must stay.
    if (!self->writingArchive_) self->dropCache();
  });
}

std::optional<CorrelatedPrecursorArray> PrecursorList::correlatedPrecursors() const {
  if (!cacheLoaded_) {
    // Set before reading, so a missing or unreadable archive is tried once and not on every call.
    // Both cases return nullopt until the cache is dropped or new candidates are set.
    cacheLoaded_ = true;
    std::optional<ArchivedBytes> archive = correlatedPrecursorsArchive();
    if (archive && !archive->bytes.empty()) {
      ManagedObjectContext* context = managedObjectContext();
      // Lives to the end of this block and so spans the decoding of the archive.
      ArchivedObjectURIScope scope(context != nullptr ? context->persistentStoreCoordinator() : nullptr);
      Expected<CorrelatedPrecursorArray> read = unarchivedCorrelatedPrecursors(archive->bytes);
      if (read) {
        stamp(*read);
        cache_ = std::move(*read);
      } else {
        logError(storedLogCategory, fmt::format("The precursor candidates of {} cannot be read: {}",
                                                objectID().uriRepresentation(), read.error().message()));
      }
    }
    watchForOutsideChanges();
  }
  return cache_;
}

void PrecursorList::setCorrelatedPrecursors(std::optional<CorrelatedPrecursorArray> candidates) {
  std::optional<ArchivedBytes> archive;
  if (candidates) {
    // Null entries have to go first, since stamp and the archiving work on every remaining
    // candidate.
    std::erase(*candidates, nullptr);
    stamp(*candidates);
    archive = ArchivedBytes{archivedCorrelatedPrecursors(*candidates)};
  }
  // Candidates that leave the list keep their list ID but no longer this list's context.
  if (cache_)
    for (const std::shared_ptr<CorrelatedPrecursor>& old : *cache_)
      if (!candidates || std::ranges::find(*candidates, old) == candidates->end()) old->setManagedObjectContext(nullptr);
  // The cache is replaced only after the old candidates were compared with the new ones by
  // pointer; a candidate present in both keeps the context it was just stamped with.
  cache_ = std::move(candidates);
  cacheLoaded_ = true;
  watchForOutsideChanges();
  // The flag has to enclose the write, as the observer would otherwise take it for an outside
  // change.
  writingArchive_ = true;
  setPrimitiveValue(Keys::correlatedPrecursors, std::move(archive));
  writingArchive_ = false;
}

// May read and decode the archive on first use. No candidates stored and an empty array both count
// as 0.
std::int64_t PrecursorList::numberOfCorrelatedPrecursors() const {
  std::optional<CorrelatedPrecursorArray> candidates = correlatedPrecursors();
  return candidates ? static_cast<std::int64_t>(candidates->size()) : 0;
}

Expected<PropertyValue> PrecursorList::displayedValueForKey(std::string_view key) {
  if (key == Keys::retentionTime) {
    // A missing time is shown as an empty value; all other keys take the ordinary path.
    std::optional<double> time = retentionTime();
    return time ? PropertyValue(*time) : PropertyValue();
  }
  return valueForKey(key);
}

// The copy gets candidate objects of its own, so that a change made through the copy (its
// intensities, its context) never reaches the source list.
Expected<PrecursorList*> PrecursorList::objectStoreCopy() {
  Expected<PrecursorList*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  // The setter stamps the copied candidates with the copy's own context and ID and archives them
  // there. A source without candidates passes on nullopt, which is kept distinct from an empty
  // array.
  if (std::optional<CorrelatedPrecursorArray> candidates = correlatedPrecursors()) {
    CorrelatedPrecursorArray copied;
    copied.reserve(candidates->size());
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate : *candidates) copied.push_back(candidate->exactCopy());
    (*copy)->setCorrelatedPrecursors(std::move(copied));
  } else {
    (*copy)->setCorrelatedPrecursors(std::nullopt);
  }
  return *copy;
}

// Figures

void PrecursorList::applyFigures(std::int64_t count, double fragmentIntensity, double precursorIntensity,
                                 double minimumDistance) {
  // Wraps each assignment in its own change notification, since the fields are set directly.
  auto setObservable = [this](std::string_view key, auto& field, auto value) {
    Observable::willChangeValueForKey(key);
    field = value;
    Observable::didChangeValueForKey(key);
  };
  setObservable(Keys::maxCorrelationCount, maxCorrelationCount_, count);
  setObservable(Keys::maxFragmentIntensity, maxFragmentIntensity_, fragmentIntensity);
  setObservable(Keys::maxPrecursorIntensity, maxPrecursorIntensity_, precursorIntensity);
  // A smallest distance of 0.02 gives a factor of 2.0. If no candidate had a positive distance,
  // the earlier factor stays.
  if (minimumDistance != std::numeric_limits<double>::max()) scoreNormFactor_ = minimumDistance * 100.0;
}

// Returns the running work, which the caller may cancel, or null if it could not be started. The
// figures are computed on the default queue and applied by a second operation on the main queue.
std::shared_ptr<Operation> PrecursorList::computeMaximaInBackground(std::function<void()> completion) {
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  if (!services) return nullptr;
  // The candidates are taken here, on the list's queue; the work uses only the value objects.
  const CorrelatedPrecursorArray candidates = correlatedPrecursors().value_or(CorrelatedPrecursorArray());
  // Shared by both operations: the work sets it, and the finishing step reads it to decide whether
  // to archive again.
  auto updated = std::make_shared<std::atomic<bool>>(false);
  auto work = std::make_shared<BlockResultOperation<CandidateFigures>>(
      [candidates, updated]() -> std::optional<CandidateFigures> { return figuresOfCandidates(candidates, *updated); });
  auto finish = std::make_shared<BlockOperation>(
      [work, updated, context = managedObjectContext(), id = objectID(), completion = std::move(completion)] {
        // The list is looked up again by ID instead of being captured, as it may no longer be
        // registered when the work ends.
        auto* list = context != nullptr ? dynamic_cast<PrecursorList*>(context->objectRegisteredForID(id)) : nullptr;
        // Cancelled work leaves the list's figures untouched, yet the completion below is still
        // called.
        std::optional<CandidateFigures> figures = work->isCancelled() ? std::nullopt : work->result();
        if (list != nullptr && figures) {
          list->applyFigures(figures->maximumCorrelationCount, figures->maximumFragmentIntensity,
                             figures->maximumPrecursorIntensity, figures->minimumCurveDistance);
          // New intensities are archived again, so that the next save keeps them.
          if (*updated)
            if (std::optional<CorrelatedPrecursorArray> held = list->correlatedPrecursors(); held && !held->empty())
              list->setCorrelatedPrecursors(std::move(held));
        }
        if (completion) completion();
      });
  // The dependency comes before either operation is queued, so the finishing step cannot run ahead
  // of the result. The work is queued last and does not start if the finishing step was refused.
  if (!finish->addDependency(work)) return nullptr;
  if (!MainQueue::shared().addOperation(finish)) return nullptr;
  if (!services->defaultQueue().addOperation(work)) {
    // The finishing step is already queued here; with the work marked cancelled it finds no
    // figures to apply.
    work->cancel();
    return nullptr;
  }
  return work;
}

// Lifecycle

void PrecursorList::awakeFromFetch() {
  StoredObject::awakeFromFetch();
  // Candidates cached before the fetch may not match the fetched archive, so the next read decodes
  // it anew.
  dropCache();
}

void PrecursorList::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  // A fault holds no values, so the decoded candidates go as well and lose their pointer to the
  // context.
  dropCache();
}

void PrecursorList::didSetPrimitiveValueForKey(std::string_view key) {
  StoredObject::didSetPrimitiveValueForKey(key);
  if (key == Keys::correlatedPrecursors) dropCache();
}

}  // namespace tessivane
