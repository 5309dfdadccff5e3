// The pass sequence's stop rule: another pass only after one that deleted something, five at most,
// errors of all passes gathered in order, and the two log lines around each pass.
#include "tidekeeper/DeletePassSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/ops/OperationQueue.h"
#include "tidekeeper/DeletionPass.h"
#include "tidekeeper/RecordedTidekeeperLog.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A pass that deletes a given number of objects and meets the given errors.
class ScriptedPass final : public DeletionPass {
public:
  ScriptedPass(std::int64_t deleted, std::vector<std::string> errors) : deleted_(deleted), errors_(std::move(errors)) {}
  // The count is 0 until the pass has finished, so a sequence that read it too early would take
  // the pass for an empty one and stop after it.
  std::int64_t numberOfDeletedObjects() const override { return isFinished() ? deleted_ : 0; }

protected:
  void main() override {
    for (const std::string& error : errors_) addError(Error::io(error));
  }

private:
  std::int64_t deleted_;
  std::vector<std::string> errors_;
};

struct Script {
  std::vector<std::int64_t> deletedPerPass;
  std::vector<std::vector<std::string>> errorsPerPass{};
};

// Plays the script through a real queue. The sequence calls the factory for each pass it wants,
// and the counter gives that pass its entry. A pass beyond the script deletes nothing, which ends
// the sequence.
DeletePassSequence::Outcome runScript(const Script& script) {
  std::size_t made = 0;
  OperationQueue queue;
  return DeletePassSequence::run(queue, [&] {
    const std::size_t index = made++;
    // The list of errors may be shorter than that of deletions, or empty; passes without an entry
    // meet no error.
    std::vector<std::string> errors = index < script.errorsPerPass.size() ? script.errorsPerPass[index]
                                                                          : std::vector<std::string>{};
    return std::make_shared<ScriptedPass>(index < script.deletedPerPass.size() ? script.deletedPerPass[index] : 0,
                                          std::move(errors));
  });
}

TEST(DeletePassSequence, RunsAnotherPassOnlyAfterOneThatDeletedAndFiveAtMost) {
  struct Case {
    const char* what;
    Script script;
    int passes;
  };
  // With {3, 0, 7} the first pass deletes 3, so a second follows; that one deletes 0, and the 7 is
  // never reached: two passes. With seven ones the limit ends the sequence at five, leaving two
  // entries unused.
  const Case cases[] = {
      {"nothing marked", {{0}}, 1},
      {"deleted, then nothing", {{3, 0, 7}}, 2},
      {"deleted in every pass", {{1, 1, 1, 1, 1, 1, 1}}, 5},
      {"the fifth is the last even when it deleted", {{4, 4, 4, 4, 4}}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(runScript(c.script).passes, c.passes) << c.what;
}

TEST(DeletePassSequence, GathersTheErrorsOfAllPassesInOrderWithoutStopping) {
  // The first pass meets two errors but deletes 2 objects, so the second still runs. That one has
  // no errors and deletes 1, so the third runs and adds "c" behind "a" and "b".
  DeletePassSequence::Outcome outcome = runScript({{2, 1, 0}, {{"a", "b"}, {}, {"c"}}});
  EXPECT_EQ(outcome.passes, 3);
  std::vector<std::string> messages;
  for (const Error& error : outcome.errors) messages.push_back(error.message());
  EXPECT_THAT(messages, ElementsAre("a", "b", "c"));
}

TEST(DeletePassSequence, LogsEachPassStartAndEnd) {
  // The recorder must exist before the passes run, since it holds only the lines logged during its
  // lifetime.
  testing::RecordedTidekeeperLog log;
  (void)runScript({{1, 0}});
  EXPECT_THAT(log.lines(), ElementsAreArray({TidekeeperLog::startingPass, TidekeeperLog::endingPass,
                                             TidekeeperLog::startingPass, TidekeeperLog::endingPass}));
}

}  // namespace
}  // namespace tessivane
