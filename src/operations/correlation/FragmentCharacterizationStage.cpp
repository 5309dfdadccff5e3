// FragmentCharacterizationStage - stage 1 of the correlation: fragments x windows characterised.
#include "operations/correlation/FragmentCharacterizationStage.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/BlockingWaitScope.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/MarkerFragment.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/OperationContext.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/WindowFragmentTraces.h"

namespace tessivane {
namespace {

// One fragment's pairs, archived once for the store: by an operation queued when its batch is done,
// so that the next batch does not wait for the archiving, or else by the first that asks for it.
class FragmentArchive {
public:
  explicit FragmentArchive(FragmentChromatogramsData pairs) : pairs_(std::move(pairs)) {}

  void make() {
    std::lock_guard lock(mutex_);
    if (made_) return;
    // No bytes when the fragment gave nothing: the store files an empty dictionary then.
    if (!pairs_.empty()) archive_ = MarkerFragment::archivedChromatogramsData(pairs_);
    pairs_ = {};
    made_ = true;
  }
  Data take() {
    make();
    std::lock_guard lock(mutex_);
    return std::move(archive_);
  }

private:
  std::mutex mutex_;
  bool made_ = false;
  FragmentChromatogramsData pairs_;
  Data archive_;
};

// The stage's results, the characteristics by fragment with the operations that archive them: added
// to by the batches, taken once they are done. Guarded, since a batch that began before a
// cancellation may still be adding while the stage stores.
class CharacterizationResults {
public:
  void add(const Uuid& fragmentID, std::size_t pairs, std::shared_ptr<FragmentArchive> archive,
           std::shared_ptr<Operation> archiving) {
    std::lock_guard lock(mutex_);
    count_ += pairs;
    byFragment_.insert_or_assign(fragmentID, std::move(archive));
    if (archiving) archiving_.push_back(std::move(archiving));
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // The archives of the fragments found so far among fragmentIDs, kept here too (an archive taken
  // from one of them is empty afterwards); what did not run is archived when it is taken.
  std::map<Uuid, std::shared_ptr<FragmentArchive>> archivesOf(std::span<const Uuid> fragmentIDs) const {
    std::map<Uuid, std::shared_ptr<FragmentArchive>> archives;
    std::lock_guard lock(mutex_);
    for (const Uuid& fragmentID : fragmentIDs)
      if (auto found = byFragment_.find(fragmentID); found != byFragment_.end()) archives.insert(*found);
    return archives;
  }
  // Waits for the archiving queued so far; what did not run is archived when it is taken.
  std::map<Uuid, std::shared_ptr<FragmentArchive>> take() {
    std::vector<std::shared_ptr<Operation>> archiving;
    {
      std::lock_guard lock(mutex_);
      archiving = std::move(archiving_);
    }
    for (const std::shared_ptr<Operation>& operation : archiving)
      if (!operation->isFinished()) mustSucceed(operation->waitUntilFinished());
    std::lock_guard lock(mutex_);
    return std::move(byFragment_);
  }

private:
  mutable std::mutex mutex_;
  std::size_t count_ = 0;
  std::map<Uuid, std::shared_ptr<FragmentArchive>> byFragment_;
  std::vector<std::shared_ptr<Operation>> archiving_;
};

// The windows of the fragments of one batch, handed to the batch's chunks one (fragment, window)
// pair at a time: a chunk takes its own fragment's windows first and then helps the other fragments
// of the batch with theirs, so that all chunks of the batch end within a window of each other
// rather than wait for the fragment that got the fewest threads. Each fragment's hand-out begins at
// its own start and goes round, so that the fragments of a batch begin at different windows. A
// window another chunk is working on is passed over while a free one is left: the first chunk to
// come to a window reads its spectra for all fragments, and a second chunk there would only wait
// for that read, so the reads of the run go on side by side. A fragment's pairs are gathered here
// until the last of its windows handed out is done.
class BatchWindows {
public:
  struct Pair {
    std::size_t position;
    Uuid fragmentID;
    ManagedObjectID windowID;
  };

  explicit BatchWindows(std::size_t fragments) : fragments_(fragments) {}

  // Opens the hand-out of the windows of the fragment at position, beginning at start.
  void open(std::size_t position, const Uuid& fragmentID, std::vector<ManagedObjectID> windowIDs, std::size_t start) {
    std::lock_guard lock(mutex_);
    Fragment& fragment = fragments_[position];
    fragment.id = fragmentID;
    fragment.start = windowIDs.empty() ? 0 : start % windowIDs.size();
    fragment.handed.assign(windowIDs.size(), false);
    fragment.windowIDs = std::move(windowIDs);
    fragment.open = true;
  }
  // The next pair for a chunk of the fragment at position: its own fragment's, else another's; a
  // window no chunk is working on before one that a chunk is.
  std::optional<Pair> next(std::size_t position) {
    std::lock_guard lock(mutex_);
    for (const bool passBusyWindows : {true, false})
      for (std::size_t offset = 0; offset < fragments_.size(); ++offset) {
        const std::size_t candidate = (position + offset) % fragments_.size();
        if (const std::optional<std::size_t> index = nextWindowIndex(fragments_[candidate], passBusyWindows))
          return handOut(candidate, *index);
      }
    return std::nullopt;
  }
  // The pair handed out is done: its encoded characteristics, when it gave some.
  void done(const Pair& pair, std::optional<std::pair<std::string, Data>> encoded) {
    std::lock_guard lock(mutex_);
    if (const auto busy = busyWindows_.find(pair.windowID); busy != busyWindows_.end() && --busy->second == 0)
      busyWindows_.erase(busy);
    Fragment& fragment = fragments_[pair.position];
    if (encoded) fragment.pairs.insert_or_assign(std::move(encoded->first), std::move(encoded->second));
    if (--fragment.inHand == 0) pairsDone_.notify_all();
  }
  // Hands out no more windows of the fragment at position, waits for those handed out and answers
  // its pairs. Called once its own chunks are done: all its windows were handed out then, unless
  // the run was cancelled.
  FragmentChromatogramsData take(std::size_t position) {
    std::unique_lock lock(mutex_);
    Fragment& fragment = fragments_[position];
    fragment.open = false;
    if (fragment.inHand > 0) {
      const BlockingWaitScope waiting;
      pairsDone_.wait(lock, [&fragment] { return fragment.inHand == 0; });
    }
    return std::move(fragment.pairs);
  }

private:
  struct Fragment {
    Uuid id;
    std::vector<ManagedObjectID> windowIDs;
    std::vector<bool> handed;
    std::size_t start = 0;
    std::size_t taken = 0;
    std::size_t inHand = 0;
    bool open = false;
    FragmentChromatogramsData pairs;
  };

  // The first window of the fragment not handed out yet, counted from its start, passing over the
  // busy ones when asked to.
  std::optional<std::size_t> nextWindowIndex(const Fragment& fragment, bool passBusyWindows) const {
    if (!fragment.open || fragment.taken >= fragment.windowIDs.size()) return std::nullopt;
    const std::size_t count = fragment.windowIDs.size();
    for (std::size_t offset = 0; offset < count; ++offset) {
      const std::size_t index = (fragment.start + offset) % count;
      if (fragment.handed[index]) continue;
      if (passBusyWindows && busyWindows_.contains(fragment.windowIDs[index])) continue;
      return index;
    }
    return std::nullopt;
  }
  Pair handOut(std::size_t position, std::size_t index) {
    Fragment& fragment = fragments_[position];
    fragment.handed[index] = true;
    ++fragment.taken;
    ++fragment.inHand;
    ++busyWindows_[fragment.windowIDs[index]];
    return Pair{position, fragment.id, fragment.windowIDs[index]};
  }

  std::mutex mutex_;
  std::condition_variable pairsDone_;
  std::vector<Fragment> fragments_;
  // The windows handed out and not done yet, with how many chunks work on each.
  std::unordered_map<ManagedObjectID, std::size_t> busyWindows_;
};

// What every level of one stage run needs to know.
struct CharacterizationRun {
  FraChroCorrelationOperation& operation;
  ManagedObjectID fragmentGroupID;
  ManagedObjectID chromatogramID;
  std::size_t threads = 1;
  std::size_t batchSize = 1;
  // Every fragment's trace in a window, read from its spectra once for all fragments.
  WindowFragmentTraces* traces = nullptr;
  // The run's models as decoded when the stage began, handed to the run's object of every working
  // context (Chromatogram::holdSavedModels), so that no pair decodes them again; none when the run
  // could not be read then.
  struct SavedModels {
    std::shared_ptr<const SpectrumModel> spectra;
    std::shared_ptr<const SpectrumModel> fragmentSpectra;
  };
  std::optional<SavedModels> models{};
};

// Hands the run's saved models to its object in context, a fault after a reset.
void holdRunModels(const CharacterizationRun& run, ManagedObjectContext& context) {
  if (!run.models) return;
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(context.objectWithID(run.chromatogramID)))
    chromatogram->holdSavedModels(run.models->spectra, run.models->fragmentSpectra);
}

// Queues operation on queue; false when the queue does not take it.
bool queueCharacterizationWork(OperationQueue& queue, const std::shared_ptr<Operation>& operation) {
  return queue.addOperation(operation).has_value();
}

void waitForCharacterizationWork(const std::shared_ptr<Operation>& operation) {
  if (operation && !operation->isFinished()) mustSucceed(operation->waitUntilFinished());
}

// A fragment or chunk operation: queued on the default queue, or done on the calling thread when
// the queue does not take it. Its result is kept behind a pointer, so that it is taken, not copied.
template <typename Result> struct CharacterizationTask {
  std::shared_ptr<BlockResultOperation<std::shared_ptr<Result>>> queued;
  Result doneHere;

  void cancel() const {
    if (queued) queued->cancel();
  }
  // Waits for the queued work; its result (an empty one when it was cancelled before it started).
  Result take() {
    if (!queued) return std::move(doneHere);
    waitForCharacterizationWork(queued);
    const std::optional<std::shared_ptr<Result>> kept = queued->result();
    return kept && *kept ? std::move(**kept) : Result{};
  }
};

template <typename Work>
auto startCharacterizationTask(OperationQueue& queue, Work work) -> CharacterizationTask<std::invoke_result_t<Work>> {
  using Result = std::invoke_result_t<Work>;
  auto operation = std::make_shared<BlockResultOperation<std::shared_ptr<Result>>>(
      [work]() -> std::optional<std::shared_ptr<Result>> { return std::make_shared<Result>(work()); });
  if (queueCharacterizationWork(queue, operation)) return {std::move(operation), {}};
  return {nullptr, work()};
}

// The last of a level's tasks is done on the thread that queued the others, which would only wait
// for them meanwhile: one operation fewer to hand to a worker and wake up at every level.
template <typename Work> auto doCharacterizationTaskHere(Work work) -> CharacterizationTask<std::invoke_result_t<Work>> {
  return {nullptr, work()};
}

std::string calculatedInfoText(std::size_t count) {
  return std::to_string(count) + std::string(FragmentCharacterizationStage::calculatedInfoSuffix);
}

// Runs on the chunk context's queue; characteristics' environment already knows that context.
std::optional<FragmentCharacterizationStage::KeyedCharacteristics> characteriseFragmentInWindow(
    const CharacterizationRun& run, ManagedObjectContext& context, FragmentCharacteristics characteristics,
    const std::string& chromatogramURI, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  const ManagedObjectID windowID = characteristics.precursorID;
  if (existingPrecursorSelection(context, windowID) == nullptr) return std::nullopt;
  // Deleted since the fragment operation found it: nothing to characterise, and nothing to report.
  Chromatogram* chromatogram = existingChromatogram(context, run.chromatogramID);
  if (chromatogram == nullptr) return std::nullopt;
  std::shared_ptr<const SpectrumModel> model = chromatogram->fragmentSpectrumModel();
  if (!model) model = chromatogram->spectrumModel();
  const FragmentCharacteristics::TraceExtraction extraction = [&run, &characteristics](PrecursorSelection& window,
                                                                                      const Interval& mzWindow,
                                                                                      const Interval& timeSpan) {
    if (run.traces == nullptr) return FragmentCharacteristics::extractedTrace(window, mzWindow, timeSpan);
    return run.traces->takeTrace(window, characteristics.fragmentID, mzWindow, timeSpan);
  };
  if (Expected<void> done = characteristics.characterise(&context, *chromatogram, model.get(), axis.startX,
                                                         axis.startX + axis.endX, axis.deltaX, extraction);
      !done) {
    run.operation.addError(done.error());
    return std::nullopt;
  }
  if (characteristics.numberOfPoints() < 2) return std::nullopt;
  return FragmentCharacterizationStage::KeyedCharacteristics{
      std::move(characteristics),
      FragmentCharacterizationStage::characteristicsKey(chromatogramURI, windowID.uriRepresentation())};
}

// The pair's JSON under its key, encoded on the chunk's thread so that the store only files it. A
// value that cannot be encoded (a noise level that is not finite) is left out.
std::optional<std::pair<std::string, Data>> encodedCharacteristics(
    const FragmentCharacterizationStage::KeyedCharacteristics& pair) {
  Expected<std::string> json = pair.fragmentCharacteristics.encodedJSON();
  if (!json) return std::nullopt;
  return std::pair<std::string, Data>(pair.key, Data(json->begin(), json->end()));
}

// The pairs the batch hands this chunk of the fragment at position, in turn, until it has none left.
// Answers whether it handled any.
bool characteriseWindowChunk(const CharacterizationRun& run, BatchWindows& windows, std::size_t position,
                             const std::string& chromatogramURI) {
  FraChroCorrelationOperation& operation = run.operation;
  ProgressManager& progress = *operation.progressManager();
  bool handled = false;
  {
    ManagedObjectContext& context = operation.makeThreadContext();
    const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
    const FraChroCorrelationOperation::ChromatogramAxisParameters axis = operation.chromatogramAxisParameters();
    // All windows of the chunk in one block on the context's queue, rather than a hand-over to that
    // queue and back (two thread wake-ups) for every window.
    mustSucceed(context.performAndWait([&] {
      holdRunModels(run, context);
      while (const std::optional<BatchWindows::Pair> next = windows.next(position)) {
        handled = true;
        FragmentCharacteristics characteristics(run.fragmentGroupID, next->fragmentID, next->windowID);
        std::optional<std::pair<std::string, Data>> encoded;
        if (auto pair = characteriseFragmentInWindow(run, context, std::move(characteristics), chromatogramURI, axis))
          encoded = encodedCharacteristics(*pair);
        // What this window fetched goes, so that a chunk holds one window's objects at a time.
        context.reset();
        holdRunModels(run, context);
        windows.done(*next, std::move(encoded));
        progress.incrementProgressbarBy(1.0);
        if (operation.isCancelled()) break;
      }
    }));
  }
  progress.setInfoText(calculatedInfoText(static_cast<std::size_t>(std::max<std::int64_t>(0, progress.indicatorValue()))));
  return handled;
}

// The window IDs of the run and the model messages, read in the fragment's context; none when the
// group, the run or its windows cannot be had.
std::optional<std::vector<ManagedObjectID>> fetchFragmentationWindows(const CharacterizationRun& run,
                                                                       ManagedObjectContext& context) {
  std::optional<std::vector<ManagedObjectID>> windowIDs;
  mustSucceed(context.performAndWait([&] {
    const Chromatogram* chromatogram = existingChromatogram(context, run.chromatogramID);
    if (chromatogram == nullptr || existingMarkerFragmentGroup(context, run.fragmentGroupID) == nullptr) return;
    std::vector<ManagedObjectID> ids;
    for (const PrecursorSelection* window : chromatogram->precursorSelections()) ids.push_back(window->objectID());
    if (ids.empty()) return;
    windowIDs = std::move(ids);
    if (chromatogram->fragmentSpectrumModel()) return;
    const std::string_view text = chromatogram->spectrumModel() ? FragmentCharacterizationStage::noFragmentSpectrumModelText
                                                                : FragmentCharacterizationStage::noSpectrumModelText;
    run.operation.addError(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), FragmentCharacterizationStage::missingSpectrumModelCode, std::string(text)));
  }));
  return windowIDs;
}

// position: the fragment's place in its batch. The fragments of a batch begin at windows spread
// over the run's, so that they read different windows at first (the traces of all fragments there
// at once) rather than wait for the same one.
FragmentChromatogramsData characteriseFragment(const CharacterizationRun& run, BatchWindows& windows,
                                               const Uuid& fragmentID, std::size_t position) {
  FraChroCorrelationOperation& operation = run.operation;
  std::optional<std::vector<ManagedObjectID>> windowIDs;
  {
    ManagedObjectContext& context = operation.makeThreadContext();
    const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
    windowIDs = fetchFragmentationWindows(run, context);
  }
  if (!windowIDs) return {};
  const std::string chromatogramURI = run.chromatogramID.uriRepresentation();

  const std::size_t count = windowIDs->size();
  const std::size_t length = FragmentCharacterizationStage::chunkLength(count, run.batchSize);
  windows.open(position, fragmentID, std::move(*windowIDs), position * count / run.batchSize);
  std::vector<CharacterizationTask<bool>> chunks;
  for (std::size_t begin = 0; begin < count; begin += length) {
    const auto chunk = [&run, &windows, position, &chromatogramURI] {
      return characteriseWindowChunk(run, windows, position, chromatogramURI);
    };
    // The last chunk is not begun once cancelled, as a queued one would be cancelled before it began.
    if (begin + length < count)
      chunks.push_back(startCharacterizationTask(operation.services().defaultQueue(), chunk));
    else if (!operation.isCancelled()) chunks.push_back(doCharacterizationTaskHere(chunk));
    if (operation.isCancelled()) {
      for (const auto& chunk : chunks) chunk.cancel();
      break;
    }
  }
  for (auto& chunk : chunks) ignoreResult(chunk.take(), "waits for the chunk: its windows are gathered in windows");
  return windows.take(position);
}

// The fragment's pairs handed to the results, their archiving queued apart from the batches.
void addCharacterisedFragment(OperationQueue& queue, const Uuid& fragmentID, FragmentChromatogramsData pairs,
                              CharacterizationResults& results) {
  const std::size_t count = pairs.size();
  auto archive = std::make_shared<FragmentArchive>(std::move(pairs));
  std::shared_ptr<Operation> archiving;
  if (count > 0) {
    archiving = std::make_shared<BlockOperation>([archive] { archive->make(); });
    if (!queueCharacterizationWork(queue, archiving)) archiving = nullptr;
  }
  results.add(fragmentID, count, std::move(archive), std::move(archiving));
}

void characteriseFragmentBatch(const CharacterizationRun& run, const std::vector<Uuid>& fragmentIDs,
                               CharacterizationResults& results) {
  OperationQueue& queue = run.operation.services().defaultQueue();
  BatchWindows windows(fragmentIDs.size());
  std::vector<CharacterizationTask<FragmentChromatogramsData>> fragments;
  for (std::size_t position = 0; position < fragmentIDs.size(); ++position) {
    const auto fragment = [&run, &windows, fragmentID = fragmentIDs[position], position] {
      return characteriseFragment(run, windows, fragmentID, position);
    };
    fragments.push_back(position + 1 < fragmentIDs.size() ? startCharacterizationTask(queue, fragment)
                                                          : doCharacterizationTaskHere(fragment));
  }
  std::vector<FragmentChromatogramsData> found;
  for (auto& fragment : fragments) found.push_back(fragment.take());
  for (std::size_t position = 0; position < fragmentIDs.size(); ++position)
    addCharacterisedFragment(queue, fragmentIDs[position], std::move(found[position]), results);
  run.operation.progressManager()->setInfoText(calculatedInfoText(results.size()));
}

// A batch queued (or, when the queue did not take it, done at once: no operation), and the end of
// its fragments in the list.
struct QueuedBatch {
  std::shared_ptr<Operation> operation;
  std::size_t fragmentsEnd = 0;
};

// Queues the batches, each after the one before; returns them all in list order. On a cancellation
// seen while queuing, the batches queued so far are cancelled and no more are queued.
std::vector<QueuedBatch> queueFragmentBatches(const CharacterizationRun& run, const std::vector<Uuid>& fragmentIDs,
                                              CharacterizationResults& results) {
  std::vector<QueuedBatch> batches;
  std::shared_ptr<Operation> lastQueued;
  const std::size_t count = fragmentIDs.size();
  for (std::size_t begin = 0; begin < count; begin += run.batchSize) {
    // Cancelled before the first batch: none is queued, rather than one that may start at once.
    if (batches.empty() && run.operation.isCancelled()) break;
    const std::size_t end = std::min(begin + run.batchSize, count);
    std::vector<Uuid> batchIDs(fragmentIDs.begin() + static_cast<std::ptrdiff_t>(begin),
                               fragmentIDs.begin() + static_cast<std::ptrdiff_t>(end));
    std::function<void()> work = [&run, batchIDs = std::move(batchIDs), &results] {
      characteriseFragmentBatch(run, batchIDs, results);
    };
    auto batch = std::make_shared<BlockOperation>(work);
    if (lastQueued) mustSucceed(batch->addDependency(lastQueued));
    if (!queueCharacterizationWork(run.operation.services().defaultQueue(), batch)) {
      waitForCharacterizationWork(lastQueued);
      work();
      batches.push_back({nullptr, end});
      continue;
    }
    lastQueued = batch;
    batches.push_back({batch, end});
    if (run.operation.isCancelled()) {
      for (const QueuedBatch& queued : batches)
        if (queued.operation) queued.operation->cancel();
      break;
    }
  }
  return batches;
}

// The archive of the fragment's pairs, or of an empty dictionary when it has none.
using FragmentArchives = std::map<Uuid, std::shared_ptr<FragmentArchive>>;

Data archiveOfFragment(const FragmentArchives& archives, const Uuid& fragmentID) {
  const auto found = archives.find(fragmentID);
  Data archive = found != archives.end() ? found->second->take() : Data{};
  if (archive.empty()) archive = MarkerFragment::archivedChromatogramsData({});
  return archive;
}

// Hands the fragments, in list order, their caches in context; answers the caches.
std::vector<ManagedObjectID> addFragmentCaches(const CharacterizationRun& run, ManagedObjectContext& context,
                                               std::span<const Uuid> fragmentIDs, const FragmentArchives& archives) {
  std::vector<ManagedObjectID> added;
  performAndWaitUncancelled(context, [&] {
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
    if (group == nullptr) return;
    for (const Uuid& fragmentID : fragmentIDs) {
      const std::shared_ptr<MarkerFragment> fragment = group->markerFragmentWith(fragmentID);
      if (!fragment) continue;
      Data archive = archiveOfFragment(archives, fragmentID);
      if (Expected<ManagedObjectID> cache = fragment->addArchivedChromatogramsData(std::move(archive)))
        added.push_back(*cache);
    }
  });
  return added;
}

// The caches go straight to the store, through as many contexts of their own as there are threads,
// each with a run of consecutive fragments, saved at once: a save copies every value it hands on,
// and the copies and writes of tens of megabytes are then made side by side rather than one after
// the other, and on these threads rather than in one block of the main context's queue that would
// hold the main thread for the whole write. Each run is saved as soon as the batches have
// characterised all its fragments, while the later batches work, so that the stage does not end
// with the whole write. The main context and the operation's own then only merge which objects
// changed. The caches are added one context after the other, so that they are made in list order
// as through one context; the first failed save is the stage's, and only the saves that succeeded
// are merged.
class SideBySideCacheSaves {
public:
  SideBySideCacheSaves(const CharacterizationRun& run, std::size_t parts, const std::vector<Uuid>& fragmentIDs)
      : run_(run), fragmentIDs_(fragmentIDs), parts_(std::max<std::size_t>(parts, 1)), saved_(parts_), changes_(parts_),
        done_(parts_) {}
  SideBySideCacheSaves(const SideBySideCacheSaves&) = delete;
  SideBySideCacheSaves& operator=(const SideBySideCacheSaves&) = delete;
  // Every save started has ended: none outlives what it writes to.
  ~SideBySideCacheSaves() { awaitStarted(); }

  // The batches have characterised the fragments of the list up to characterised: the runs that
  // lie wholly before it are saved now.
  void saveUpTo(std::size_t characterised, CharacterizationResults& results) {
    while (started_ < parts_ && partEnd(started_) <= characterised) start(started_++, results);
  }

  // Saves the runs left, waits for all saves and merges them; answers the caches in list order.
  std::vector<ManagedObjectID> finish(CharacterizationResults& results) {
    saveUpTo(fragmentIDs_.size(), results);
    awaitStarted();
    ObjectIDChanges merged;
    for (std::size_t part = 0; part < parts_; ++part) {
      if (!saved_[part]) continue;
      for (auto [from, to] : {std::pair{&changes_[part].inserted, &merged.inserted},
                              std::pair{&changes_[part].updated, &merged.updated},
                              std::pair{&changes_[part].deleted, &merged.deleted}})
        to->insert(to->end(), from->begin(), from->end());
    }
    for (const Expected<void>& result : saved_)
      if (!result) {
        run_.operation.noteFragmentChromatogramsSaveFailure(result.error());
        break;
      }
    mergeIntoContextChain(*run_.operation.mainObjectContext(), merged);
    return std::move(added_);
  }

private:
  std::size_t partEnd(std::size_t part) const { return (part + 1) * fragmentIDs_.size() / parts_; }

  void start(std::size_t part, CharacterizationResults& results) {
    const std::size_t begin = part * fragmentIDs_.size() / parts_;
    const std::span<const Uuid> fragments = std::span(fragmentIDs_).subspan(begin, partEnd(part) - begin);
    savers_.push_back(newStoreOperationContext(*run_.operation.mainObjectContext()));
    ManagedObjectContext& saver = *savers_.back();
    const std::vector<ManagedObjectID> caches = addFragmentCaches(run_, saver, fragments, results.archivesOf(fragments));
    added_.insert(added_.end(), caches.begin(), caches.end());
    saver.perform([&saver, &signal = done_[part], &result = saved_[part], &made = changes_[part]] {
      const CompletionSignal::MarkDone markDone(signal);
      result = saver.processPendingChanges();
      if (!result) return;
      made = changesToSave(saver);
      result = saver.save();
    });
  }

  void awaitStarted() {
    for (std::size_t part = 0; part < started_; ++part)
      ignoreResult(done_[part].wait(), "no deadline: answers only once the save has run");
  }

  const CharacterizationRun& run_;
  const std::vector<Uuid>& fragmentIDs_;
  const std::size_t parts_;
  std::size_t started_ = 0;
  std::vector<ManagedObjectID> added_;
  std::vector<Expected<void>> saved_;
  std::vector<ObjectIDChanges> changes_;
  std::vector<CompletionSignal> done_;
  // Declared after what their saves write to: a context goes first and waits for its save.
  std::vector<std::unique_ptr<ManagedObjectContext>> savers_;
};

// Hands every fragment, in list order, a dictionary of its pairs (empty when it has none) as one
// more data cache, notes the caches in the operation, then saves the stage's context and the
// operation's own. The caches go straight to the store (saves, which took those of the batches
// done earlier already), or, when the operation's context reaches no store (no saves), into the
// operation's own context, which hands them on.
void storeFragmentCharacteristics(const CharacterizationRun& run, ManagedObjectContext& context,
                                  const std::vector<Uuid>& fragmentIDs, CharacterizationResults& results,
                                  SideBySideCacheSaves* saves) {
  FraChroCorrelationOperation& operation = run.operation;
  ManagedObjectContext& own = *operation.mainObjectContext();
  const std::vector<ManagedObjectID> added =
      saves != nullptr ? saves->finish(results) : addFragmentCaches(run, own, fragmentIDs, results.take());
  // The archiving still queued (each done already where a save needed it) ends with the stage.
  if (saves != nullptr) results.take();
  performAndWaitUncancelled(context, [&] { operation.saveFragmentChromatograms(context); });
  operation.noteAddedFragmentDataCaches(added);
  performAndWaitUncancelled(own, [&] { operation.saveFragmentChromatograms(own); });
}

// The stage's view of the group and run: none when the group or its fragment set is missing.
struct CharacterizationStart {
  std::vector<Uuid> fragmentIDs;
  std::optional<std::string> chromatogramName;
  std::size_t numberOfWindows = 1;
  // The fragments' m/z windows under the run's model, and the run's time span, for the traces.
  std::vector<WindowFragmentTraces::FragmentMzWindow> mzWindows;
  Interval timeSpan;
  std::optional<CharacterizationRun::SavedModels> models;
};

std::optional<CharacterizationStart> fetchFragmentsOfGroup(const CharacterizationRun& run,
                                                           ManagedObjectContext& context) {
  std::optional<CharacterizationStart> start;
  mustSucceed(context.performAndWait([&] {
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
    if (group == nullptr) return;
    const std::optional<MarkerFragmentSet> fragments = group->markerFragments();
    if (!fragments) return;
    start.emplace();
    for (const std::shared_ptr<MarkerFragment>& fragment : *fragments) start->fragmentIDs.push_back(fragment->id());
    if (const Chromatogram* chromatogram = existingChromatogram(context, run.chromatogramID)) {
      start->chromatogramName = chromatogram->chromatogramName();
      start->numberOfWindows = chromatogram->precursorSelections().size();
      start->timeSpan = chromatogram->timeSpan();
      start->models =
          CharacterizationRun::SavedModels{chromatogram->spectrumModel(), chromatogram->fragmentSpectrumModel()};
      const std::shared_ptr<const SpectrumModel>& model =
          start->models->fragmentSpectra ? start->models->fragmentSpectra : start->models->spectra;
      for (const std::shared_ptr<MarkerFragment>& fragment : *fragments)
        start->mzWindows.push_back(
            {fragment->id(), FragmentCharacteristics::mzWindowOfFragment(model.get(), fragment->mzValue())});
    }
  }));
  return start;
}

}  // namespace

std::size_t FragmentCharacterizationStage::batchSize(std::int64_t threads, std::int64_t numberOfWindows) {
  const std::int64_t positive = std::max<std::int64_t>(1, threads);
  if (numberOfWindows < 3) return static_cast<std::size_t>(positive);
  return static_cast<std::size_t>(std::max(1.0, std::ceil(std::sqrt(static_cast<double>(positive)))));
}

std::size_t FragmentCharacterizationStage::chunkLength(std::size_t numberOfWindows, std::size_t batchSize) {
  const std::size_t parts = std::max<std::size_t>(1, batchSize);
  return std::max<std::size_t>(1, (numberOfWindows + parts - 1) / parts);
}

std::string FragmentCharacterizationStage::characterisingMessage(std::size_t numberOfFragments,
                                                                 const std::optional<std::string>& name) {
  return "Characterising " + std::to_string(numberOfFragments) + " fragments in chromatogram\n\"" +
         name.value_or("") + "\"";
}

std::string FragmentCharacterizationStage::characteristicsKey(std::string_view chromatogramURI,
                                                              std::string_view windowURI) {
  std::string key(chromatogramURI);
  key += keySeparator;
  key += windowURI;
  return key;
}

void FragmentCharacterizationStage::characteriseFragments(FraChroCorrelationOperation& operation,
                                                          const ManagedObjectID& fragmentGroupID,
                                                          const ManagedObjectID& chromatogramID) const {
  if (operation.mainObjectContext() == nullptr) return;
  ManagedObjectContext& context = operation.makeThreadContext();
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  const std::int64_t threads = operation.services().threadCount();
  CharacterizationRun run{operation, fragmentGroupID, chromatogramID, static_cast<std::size_t>(threads),
                          batchSize(threads, operation.numberOfPrecursorSelections())};
  const std::optional<CharacterizationStart> start = fetchFragmentsOfGroup(run, context);
  if (!start) return;

  ProgressManager& progress = *operation.progressManager();
  progress.setMessageText(characterisingMessage(start->fragmentIDs.size(), start->chromatogramName));
  progress.setMaximumIndicatorValue(static_cast<double>(start->numberOfWindows * start->fragmentIDs.size()));
  if (start->fragmentIDs.empty()) return;

  WindowFragmentTraces traces(operation.services(), start->mzWindows, start->timeSpan);
  run.traces = &traces;
  run.models = start->models;
  CharacterizationResults results;
  std::optional<SideBySideCacheSaves> saves;
  if (operation.mainObjectContext()->sharedPersistentStoreCoordinator() != nullptr)
    saves.emplace(run, std::clamp<std::size_t>(run.threads, 1, start->fragmentIDs.size()), start->fragmentIDs);
  // All batches are waited for, also after a cancellation: a cancelled one ends at once, a running
  // one after the window each of its chunks is in, and none outlives the objects it works with.
  // The caches of the fragments done go to the store meanwhile.
  for (const QueuedBatch& batch : queueFragmentBatches(run, start->fragmentIDs, results)) {
    waitForCharacterizationWork(batch.operation);
    if (saves) saves->saveUpTo(batch.fragmentsEnd, results);
  }
  storeFragmentCharacteristics(run, context, start->fragmentIDs, results, saves ? &*saves : nullptr);
}

}  // namespace tessivane
