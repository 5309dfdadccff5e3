// The characterisation of the chromatographic separation over saved synthetic runs: the reply and
// progress, the waiting side of an import, its errors and cancelling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "numerics/Splines.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ExistingObject.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "stored/runs/StoredPeakModelChromatogram.h"
#include "operations/ChromatographicSeparationCharacterization.h"
#include "operations/SeparationWidthBatch.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using SeparationResult = Expected<std::optional<SeparationCharacterization>>;

// Half-height width of a Gaussian elution profile of standard deviation sigma.
constexpr double halfHeightWidth(double sigma) { return 2.35482 * sigma; }
// Runs the characterisation on saved synthetic runs whose peak widths are known from elutionSigma.
// characterize() starts it with callbacks that fill a shared SeparationRecord, awaitReply() serves
// the main queue until the reply is there, and the tests then read the record under its mutex.
// Further tests call the import variant on a worker with its own context, and compare widths
// measured in a batch with widths measured singly. The main queue has to be served while workers
// run, since the reply, and in some cases the reading, goes through it.
constexpr double elutionSigma = 0.25;
// The peak model reads the half-height width from the sampled trace between the points inside
// the half-height crossings, about a fifth short of the true width; the table must agree with the
// peaks' width to within that.
constexpr double widthTolerance = 0.2 * halfHeightWidth(elutionSigma);

// 20 minutes of spectra every 0.05 min; an ion elutes every minute, on three m/z in turn.
testing::SyntheticRunSpec separatedPeaksRun() {
  // The 401 spectra span 0 to 20 min and the ions peak at 1, 2, ... 19 min. An m/z returns after 3
  // min, which is 12 standard deviations, so peaks on the same trace do not run into each other.
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(401, 0.0, 0.05);
  spec.grid = {400.0, 0.01, 50};
  const double mzs[] = {400.1, 400.25, 400.4};
  for (int i = 0; i < 19; ++i)
    spec.ions.push_back({.mz = mzs[i % 3], .apexTime = 1.0 + i, .timeSigma = elutionSigma, .height = 1000.0 + 50 * i});
  return spec;
}

// What one characterisation answered and reported.
struct SeparationRecord {
  // Guards the other fields: progress arrives on a worker while the test thread polls for the
  // reply.
  std::mutex mutex;
  std::vector<Value> progress;
  // Holds three layers: empty while no reply has come, an error when the characterisation failed,
  // and a success whose inner optional is empty when it was cancelled.
  std::optional<SeparationResult> reply;
  bool replyOnMainThread = false;
  int replies = 0;
};

class SeparationCharacterizationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    // Built here and not in a constructor, because it takes the delegate's services and the base
    // SetUp is to run first.
    runOperations_.emplace(delegate_.services());
  }

  // Both callbacks hold the record by shared pointer, so it stays alive for a late call even if
  // the test has already given up waiting.
  std::shared_ptr<Operation> characterize(Chromatogram& run, const std::shared_ptr<SeparationRecord>& record) {
    return characterizeChromatographicSeparationWithProgressUpdaterAndReply(
        delegate_.services(), run,
        [record](const Value& progress) {
          std::lock_guard lock(record->mutex);
          record->progress.push_back(progress);
        },
        [record](const SeparationResult& result) {
          std::lock_guard lock(record->mutex);
          record->reply = result;
          record->replyOnMainThread = MainQueue::shared().isMainThread();
          ++record->replies;
        });
  }

  // The widths of a batch measured on a worker, as the characterisation measures them: its workers
  // reading from the store, or through the main context (whose queue this thread serves).
  std::vector<std::optional<double>> batchedWidths(const ManagedObjectID& runID, const std::vector<double>& times,
                                                   bool throughMainContext) {
    std::vector<std::optional<double>> widths;
    auto work = std::make_shared<BlockOperation>([&] {
      // Without a coordinator the batch reads through the main context, with one its workers read
      // from the store. Both ways are to give the same widths.
      const SeparationWidthBatch batch(runID, context(),
                                       throughMainContext ? nullptr : delegate_.persistentStoreCoordinator());
      widths = batch.measureWidthsAt(times);
    });
    EXPECT_TRUE(delegate_.defaultOperationQueue().addOperation(work).has_value());
    // Blocking this thread instead would deadlock the variant that reads through the main context,
    // since its reads wait for this queue.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return work->isFinished(); }, 300s));
    return widths;
  }

  // The reference for the batch: each time is measured on its own through the main context's run.
  // A time without a measurable peak gives an empty entry, so the list keeps the order and length
  // of times.
  std::vector<std::optional<double>> widthsOneAtATime(Chromatogram& run, const std::vector<double>& times) {
    std::vector<std::optional<double>> widths;
    const std::shared_ptr<ChromatogramPeakModel> model = run.chromatographicPeakModel();
    for (double time : times)
      widths.push_back(model->measureChromatographicPeakWidthInAt(StoredPeakModelChromatogram(run), time));
    return widths;
  }

  // Serves the main queue until the reply has come.
  void awaitReply(const std::shared_ptr<SeparationRecord>& record) {
    // The condition locks the record's mutex on every poll, so a caller must not hold that mutex
    // yet; the tests lock it after this returns.
    ASSERT_TRUE(MainQueue::shared().runUntil(
        [&] {
          std::lock_guard lock(record->mutex);
          return record->reply.has_value();
        },
        300s));
  }
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

Value emptyProgress() { return Value(Value::Dictionary{}); }
Value indicatorMaximum() { return Value(Value::Dictionary{{"maximumIndicatorValue", Value(80.0)}}); }

TEST_F(SeparationCharacterizationOperationTest, MeasuresThePeakWidthsAlongTheRun) {
  const testing::SyntheticRun built = savedRun(separatedPeaksRun());
  ASSERT_NE(built.run, nullptr);
  auto record = std::make_shared<SeparationRecord>();
  ASSERT_NE(characterize(*built.run, record), nullptr);
  awaitReply(record);

  std::lock_guard lock(record->mutex);
  EXPECT_TRUE(record->replyOnMainThread);
  ASSERT_TRUE(record->reply->has_value()) << record->reply->error().description();
  ASSERT_TRUE(record->reply->value().has_value());
  const SeparationCharacterization& result = record->reply->value().value();
  ASSERT_GE(result.table.xValues.size(), 3u) << "one bin for each 5 minutes measured";
  EXPECT_EQ(result.xDataPoints.size(), result.yDataPoints.size());
  EXPECT_TRUE(std::is_sorted(result.xDataPoints.begin(), result.xDataPoints.end()));
  // The true width is 2.35482 * 0.25 = 0.589 min and the tolerance a fifth of it, 0.118, so table
  // values from about 0.471 to 0.706 pass.
  for (double width : result.table.yValues) EXPECT_NEAR(width, halfHeightWidth(elutionSigma), widthTolerance);

  // At least 81 entries: the indicator maximum, 79 increments and the closing empty dictionary.
  ASSERT_GE(record->progress.size(), 81u);
  EXPECT_EQ(record->progress.front(), indicatorMaximum());
  EXPECT_EQ(record->progress.back(), emptyProgress());
  const auto increments = std::count(record->progress.begin(), record->progress.end(),
                                     Value(Value::Dictionary{{"incrementBy", Value(1)}}));
  EXPECT_GE(increments, 79);
  EXPECT_LE(increments, 80);
  // The two extra entries are the first and the last, so no other kind of progress may appear in
  // between.
  EXPECT_EQ(record->progress.size(), static_cast<std::size_t>(increments) + 2);
}

TEST_F(SeparationCharacterizationOperationTest, ImportStoresATableThatPredictsThePeakWidths) {
  const testing::SyntheticRun built = savedRun(separatedPeaksRun());
  ASSERT_NE(built.run, nullptr);
  const ManagedObjectID runID = built.run->objectID();
  // The import side runs on a worker, in a context of its own on the store, as an import does.
  std::vector<double> predicted;
  // Carried out of the worker so that the test thread can fail with the error's own text.
  std::optional<Error> failure;
  auto import = std::make_shared<BlockOperation>([&] {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    (void)context.performAndWait([&] {
      // The run is looked up again by its ID because built.run belongs to the main context. If it
      // is not found, predicted stays empty and the size check below fails.
      auto* run = existingObject<Chromatogram>(context, runID);
      if (run == nullptr) return;
      Expected<void> done =
          run->chromatographicPeakModel()->characterizeChromatographicSeparationForImportOperation(nullptr);
      if (!done) {
        failure = done.error();
        return;
      }
      const SplineData& table = run->spectrumModel()->chromatographicPeakWidthParameters();
      for (double time : {2.5, 7.5, 10.0, 12.5, 17.5}) {
        Expected<double> width = splint(table.xValues, table.yValues, table.secondDerivative, time);
        // A failed interpolation becomes -1, which keeps the count at five and lies far outside
        // the tolerance around 0.589.
        predicted.push_back(width.value_or(-1.0));
      }
    });
  });
  ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(import).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return import->isFinished(); }, 300s));
  ASSERT_FALSE(failure.has_value()) << failure->description();
  ASSERT_EQ(predicted.size(), 5u);
  for (double width : predicted) EXPECT_NEAR(width, halfHeightWidth(elutionSigma), widthTolerance);
}

TEST_F(SeparationCharacterizationOperationTest, RunsWithoutMeasurablePeaksFail) {
  struct Case {
    const char* what;
    testing::SyntheticRunSpec spec;
    std::int64_t code;
    std::size_t progressCount;  // 0: not checked
  };
  // Without ions there is nothing to elute: 100 spectra from 0 to 9.9 min. The second case keeps
  // the grid and cuts the run to a single spectrum.
  testing::SyntheticRunSpec flat;
  flat.startTimes = testing::evenStartTimes(100, 0.0, 0.1);
  flat.grid = {400.0, 0.01, 20};
  testing::SyntheticRunSpec atOneTime = flat;
  atOneTime.startTimes = {0.0};
  const Case cases[] = {
      {"a flat run: no peak above the noise, no width", flat, noSeparationPeaksCode, 0},
      {"a run of one spectrum", atOneTime, noSeparationPeaksCode, 0},
  };
  for (const Case& c : cases) {
    const testing::SyntheticRun built = savedRun(c.spec);
    ASSERT_NE(built.run, nullptr) << c.what;
    auto record = std::make_shared<SeparationRecord>();
    ASSERT_NE(characterize(*built.run, record), nullptr) << c.what;
    awaitReply(record);
    std::lock_guard lock(record->mutex);
    ASSERT_FALSE(record->reply->has_value()) << c.what;
    EXPECT_EQ(record->reply->error().domain(), "Tessivane_Error") << c.what;
    EXPECT_EQ(record->reply->error().code(), c.code) << c.what;
    EXPECT_EQ(record->progress.back(), emptyProgress()) << c.what;
  }
}

TEST_F(SeparationCharacterizationOperationTest, DurationZeroAndNoSpectraFailAfterTheIndicatorMaximum) {
  Chromatogram* empty = newRun();
  empty->setDuration(12.0);
  Chromatogram* instant = newRun();
  instant->setDuration(0.0);
  save();
  for (Chromatogram* run : {empty, instant}) {
    auto record = std::make_shared<SeparationRecord>();
    ASSERT_NE(characterize(*run, record), nullptr);
    awaitReply(record);
    std::lock_guard lock(record->mutex);
    ASSERT_FALSE(record->reply->has_value());
    EXPECT_EQ(record->reply->error().code(), noSeparationPeaksCode);
    // A duration of zero leaves no windows to step through, so the progress is just the maximum
    // and the closing empty dictionary. The 12 min run has no spectra, yet its windows are still
    // counted off before it fails.
    const std::size_t windows = run == instant ? 0 : 79;
    ASSERT_GE(record->progress.size(), windows + 2);
    EXPECT_EQ(record->progress.front(), indicatorMaximum());
    EXPECT_EQ(record->progress.back(), emptyProgress());
    if (run == instant) {
      EXPECT_EQ(record->progress.size(), 2u);
    }
  }
}

TEST_F(SeparationCharacterizationOperationTest, DeletedChromatogramIsNotFound) {
  Chromatogram* run = newRun();
  run->setDuration(12.0);
  save();
  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
  auto record = std::make_shared<SeparationRecord>();
  ASSERT_NE(characterize(*run, record), nullptr);
  awaitReply(record);
  std::lock_guard lock(record->mutex);
  ASSERT_FALSE(record->reply->has_value());
  EXPECT_EQ(record->reply->error().code(), chromatogramNotFoundForSeparationCode);
  // The missing run is noticed before the indicator maximum is sent, so the closing empty
  // dictionary is the only entry.
  EXPECT_EQ(record->progress, std::vector<Value>{emptyProgress()});
}

TEST_F(SeparationCharacterizationOperationTest, CancellingWhileMeasuringAnswersNothing) {
  const testing::SyntheticRun built = savedRun(separatedPeaksRun());
  ASSERT_NE(built.run, nullptr);
  // The first window's progress holds the worker until the test has cancelled.
  auto record = std::make_shared<SeparationRecord>();
  // The mutex guards state, and the condition variable wakes the held worker when state becomes 2.
  auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto state = std::make_shared<int>(0);  // 0 waiting for the first window, 1 held, 2 released
  std::shared_ptr<Operation> operation = characterizeChromatographicSeparationWithProgressUpdaterAndReply(
      delegate_.services(), *built.run,
      [record, gate, state](const Value& progress) {
        {
          std::lock_guard lock(record->mutex);
          record->progress.push_back(progress);
        }
        std::unique_lock lock(gate->first);
        // Only the first increment is held. The indicator maximum passes because it has no
        // incrementBy, and later increments pass because state is no longer 0.
        if (*state != 0 || progress.find("incrementBy") == nullptr) return;
        *state = 1;
        gate->second.notify_all();
        // Waiting gives up the gate's mutex, which the test thread needs to see state 1 and later
        // to set 2.
        gate->second.wait(lock, [&] { return *state == 2; });
      },
      [record](const SeparationResult& result) {
        std::lock_guard lock(record->mutex);
        record->reply = result;
        ++record->replies;
      });
  ASSERT_NE(operation, nullptr);
  // The worker reads through the main context, so the main queue is served meanwhile.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] {
        std::lock_guard lock(gate->first);
        return *state == 1;
      },
      300s));
  // Cancel comes before the release: the other way round the worker could go on to further windows
  // first, and the count of ten below would depend on timing.
  operation->cancel();
  {
    std::lock_guard lock(gate->first);
    *state = 2;
  }
  gate->second.notify_all();
  awaitReply(record);
  std::lock_guard lock(record->mutex);
  ASSERT_TRUE(record->reply->has_value()) << "a cancelled characterisation is no error";
  EXPECT_FALSE(record->reply->value().has_value());
  // The last entry is still an increment, unlike after a success or an error, where the empty
  // dictionary closes the progress.
  EXPECT_NE(record->progress.back(), emptyProgress()) << "the progress is not ended";
  const auto increments = std::count(record->progress.begin(), record->progress.end(),
                                     Value(Value::Dictionary{{"incrementBy", Value(1)}}));
  EXPECT_EQ(increments, 10) << "the batch of ten windows is finished";
}

// A batch reads its traces in one pass over the spectra they share; the widths are those measured
// one time at a time, also where a link skips a spectrum and the pass gives way to single reads.
TEST_F(SeparationCharacterizationOperationTest, BatchedWidthsAreThoseMeasuredOneAtATime) {
  const testing::SyntheticRun built = savedRun(separatedPeaksRun());
  ASSERT_NE(built.run, nullptr);
  const ManagedObjectID runID = built.run->objectID();
  // Covers the run's start, apexes at 1, 13 and 19 min, 4.02 between the spectra at 4.00 and 4.05,
  // 9.5 midway between two apexes, and 25 beyond the last spectrum at 20.
  const std::vector<double> times = {0.0, 1.0, 4.02, 9.5, 13.0, 19.0, 25.0};
  const std::vector<std::optional<double>> expected = widthsOneAtATime(*built.run, times);
  // Keeps the comparisons from passing on lists that are mostly empty.
  ASSERT_GE(std::count_if(expected.begin(), expected.end(), [](auto width) { return width.has_value(); }), 4);
  EXPECT_EQ(batchedWidths(runID, times, false), expected) << "workers reading from the store";
  EXPECT_EQ(batchedWidths(runID, times, true), expected) << "workers reading through the main context";

  // Spectrum 150 at 7.50 min now leads straight to 152 at 7.60, leaving out the one at 7.55. The
  // save puts the link into the store, where the batch reads it, and the reference is measured
  // anew on the changed run.
  built.spectra[150]->setNextSpectrum(built.spectra[152]);
  save();
  EXPECT_EQ(batchedWidths(runID, times, false), widthsOneAtATime(*built.run, times)) << "a link skips a spectrum";
}

}  // namespace
}  // namespace tessivane
