// Tests of the waiting side of the characterisation of a chromatographic separation: replies,
// failures, characterisations that never reply, and cancelled imports.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakTestSupport.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using testing::FakeChromatogram;
using testing::FakeContext;

// Stands for the import operation on whose thread the characterisation is waited for.
class ImportOperation : public Operation {
protected:
  // Empty because the import is not queued here: the tests pass it on for its cancelled state and
  // for the errors it collects.
  void main() override {}
};

// A characterisation that waits until it is cancelled and then replies too late.
class StuckCharacterization : public Operation {
public:
  explicit StuckCharacterization(PeakModelChromatogram::CharacterizationReply reply) : reply_(std::move(reply)) {}
  void cancel() override {
    // The base class has to record the cancellation before the waiting thread is woken, or that
    // thread would find its condition still false and go back to sleep.
    Operation::cancel();
    // Taking the mutex closes the gap between the check of the condition in main and the start of
    // its wait. A notification sent in that gap would be lost, and main would wait forever.
    std::lock_guard lock(mutex_);
    cancelled_.notify_all();
  }

protected:
  void main() override {
    std::unique_lock lock(mutex_);
    // The condition is checked before the first wait, so a cancellation that came earlier ends it
    // at once.
    cancelled_.wait(lock, [this] { return isCancelled(); });
    // A complete table, so that a late reply wrongly accepted would show up as a save. The mutex
    // is still held here, so the reply must not call cancel on this operation.
    reply_(ChromatographicPeakWidthTable{{1}, {9}, {0}});
  }

private:
  PeakModelChromatogram::CharacterizationReply reply_;
  std::mutex mutex_;
  std::condition_variable cancelled_;
};

const ChromatographicPeakWidthTable replyTable{{0, 30, 60}, {0.2, 0.3, 0.4}, {0, 0, 0}};
// The second value is the time limit, which the timeout message below gives as 0.2 seconds.
const SeparationCharacterizationWait shortWait{5ms, 200ms};

struct Fixture {
  OperationQueue queue;
  std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>();
  std::shared_ptr<FakeChromatogram> chromatogram = std::make_shared<FakeChromatogram>();
  ChromatogramPeakModel model{context, "c1", {}};
  std::shared_ptr<ImportOperation> import = std::make_shared<ImportOperation>();

  // Runs after the model has been built, so the model can find its chromatogram only when a call
  // needs it, not on construction. A test can therefore still remove or replace the entry.
  Fixture() { context->chromatograms["c1"] = chromatogram; }

  // The characterisation reports progress once, then replies with what the case gives.
  void replyWith(Expected<std::optional<ChromatographicPeakWidthTable>> result) {
    // The result is copied because the callable outlives this call. It also keeps a pointer to the
    // fixture, which must not be copied or moved once this is set.
    chromatogram->characterize = [this, result](PeakModelChromatogram::ProgressUpdater progress,
                                                PeakModelChromatogram::CharacterizationReply reply) {
      auto operation = std::make_shared<BlockOperation>([progress, reply, result] {
        // Sent before the reply, since the reply may end the wait: a later update could arrive
        // after the test has counted them.
        progress(Value(Value::Dictionary{{"maximumIndicatorValue", Value(std::int64_t{3})}}));
        reply(result);
      });
      // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda has
      // to return the operation.
      EXPECT_TRUE(queue.addOperation(operation).has_value());
      return operation;
    };
  }

  void neverReply() {
    chromatogram->characterize = [this](PeakModelChromatogram::ProgressUpdater,
                                        PeakModelChromatogram::CharacterizationReply reply) {
      // This operation ends only when cancelled, so the waiting side has to cancel it when the
      // time limit passes; otherwise it would keep its thread in the queue.
      auto operation = std::make_shared<StuckCharacterization>(std::move(reply));
      EXPECT_TRUE(queue.addOperation(operation).has_value());
      return operation;
    };
  }
};

TEST(SeparationCharacterization, StoresTheRepliedTableInTheSpectrumModel) {
  Fixture fixture;
  fixture.replyWith(replyTable);
  std::vector<Value> progress;
  Expected<void> done = fixture.model.characterizeChromatographicSeparationForImportOperation(
      fixture.import.get(), [&](const Value& update) { progress.push_back(update); }, shortWait);
  ASSERT_TRUE(done.has_value()) << done.error().description();
  // Taken after the call, because a save replaces the model and an earlier reference would belong
  // to the old one.
  const ChromatographicPeakWidthTable& stored = fixture.chromatogram->model->chromatographicPeakWidthParameters();
  EXPECT_EQ(stored.xValues, replyTable.xValues);
  EXPECT_EQ(stored.yValues, replyTable.yValues);
  EXPECT_EQ(fixture.chromatogram->saveCount, 1);
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_TRUE(fixture.import->errors().empty());
  // The peak model was built with an empty table. Time 30 is an entry of the replied table, so its
  // width of 0.3 is expected without interpolation.
  EXPECT_NEAR(fixture.model.peakWidthEstimationAtTime(30), 0.3, 1e-12) << "an empty table is picked up later";
}

TEST(SeparationCharacterization, ReplyWithoutTableChangesNothing) {
  Fixture fixture;
  // An empty optional is a successful reply without a table, unlike an error: the call succeeds
  // and nothing is saved.
  fixture.replyWith(std::optional<ChromatographicPeakWidthTable>{});
  EXPECT_TRUE(
      fixture.model.characterizeChromatographicSeparationForImportOperation(fixture.import.get(), {}, shortWait));
  EXPECT_EQ(fixture.chromatogram->saveCount, 0);
}

TEST(SeparationCharacterization, FailuresAreWrappedAndAddedToTheImport) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> arrange;
    std::string reason;
  };
  const Case cases[] = {
      {"the characterisation fails",
       [](Fixture& f) { f.replyWith(unexpected(Error::notFound("chromatogram not found"))); },
       "chromatogram not found"},
      {"it never replies within the time limit", [](Fixture& f) { f.neverReply(); },
       "did not finish within 0.2 seconds"},
      {"the chromatogram has no spectrum model",
       [](Fixture& f) {
         f.replyWith(replyTable);
         f.chromatogram->model = nullptr;
       },
       "has no spectrum model"},
      {"the chromatogram was deleted", [](Fixture& f) { f.context->chromatograms.clear(); }, "could not be found"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that the save count and the list of errors start from
    // nothing.
    Fixture fixture;
    c.arrange(fixture);
    Expected<void> done =
        fixture.model.characterizeChromatographicSeparationForImportOperation(fixture.import.get(), {}, shortWait);
    ASSERT_FALSE(done.has_value()) << c.what;
    // The same outer code for all four causes; the cause itself is recognised by its text in the
    // message.
    EXPECT_TRUE(done.error().is("XPC_rawforge_Error", 27)) << c.what;
    ASSERT_EQ(fixture.import->errors().size(), 1u) << c.what;
    EXPECT_EQ(fixture.import->errors()[0], done.error()) << c.what;
    EXPECT_EQ(fixture.chromatogram->saveCount, 0) << c.what << ": the table stays as it was";
    // One case removes the model, so there is no table to look at.
    if (fixture.chromatogram->model) {
      EXPECT_TRUE(fixture.chromatogram->model->chromatographicPeakWidthParameters().xValues.empty()) << c.what;
    }
    EXPECT_NE(done.error().message().find(c.reason), std::string::npos) << c.what << ": " << done.error().message();
  }
  Fixture named;
  named.replyWith(unexpected(Error::io("disk")));
  Expected<void> done = named.model.characterizeChromatographicSeparationForImportOperation(nullptr, {}, shortWait);
  ASSERT_FALSE(done.has_value()) << "without an import operation the error is still answered";
  EXPECT_EQ(done.error().message(),
            "The chromatographic separation of chromatogram \"Run 1\" could not be characterized: the chromatogram is "
            "kept without its peak widths over time.\rReason: disk");
}

TEST(SeparationCharacterization, CancelledImportStopsWaitingAndCancelsTheCharacterization) {
  Fixture fixture;
  std::shared_ptr<Operation> started;
  // Captures by reference, which holds because both the fixture and the pointer outlive the call.
  // The operation is kept so that it can be examined afterwards.
  fixture.chromatogram->characterize = [&](PeakModelChromatogram::ProgressUpdater,
                                           PeakModelChromatogram::CharacterizationReply reply) {
    started = std::make_shared<StuckCharacterization>(std::move(reply));
    EXPECT_TRUE(fixture.queue.addOperation(started).has_value());
    return started;
  };
  // Cancelled before the call, so the test needs no second thread and no timing. With a limit of
  // one hour, a wait that ignored the cancellation would be plain to see.
  fixture.import->cancel();
  Expected<void> done = fixture.model.characterizeChromatographicSeparationForImportOperation(
      fixture.import.get(), {}, SeparationCharacterizationWait{5ms, 1h});
  ASSERT_FALSE(done.has_value());
  EXPECT_TRUE(done.error().is(Error::Code::cancelled));
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->isCancelled());
  // The late reply is given inside the operation's main, so the save count proves something only
  // once the operation has finished.
  EXPECT_TRUE(started->waitUntilFinished().has_value());
  EXPECT_EQ(fixture.chromatogram->saveCount, 0) << "a late reply is dropped";
}

}  // namespace
}  // namespace tessivane
