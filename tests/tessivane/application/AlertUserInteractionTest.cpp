// Tests of the application's user interaction: questions become modal alerts of the shell on the
// main thread, whichever thread asks, and answers the alert cannot give fall back to the question's
// unattended answer.
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ops/MainQueue.h"
#include "tessivane/application/AlertUserInteraction.h"
#include "tessivane/application/RecordingShell.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

constexpr std::chrono::seconds answerLimit{10};

Question threeButtonQuestion() {
  return Question{.style = ReportStyle::warning,
                  .messageText = "Correlate again?",
                  .informativeText = "The search result was correlated before.",
                  .buttons = {"Correlate", "Quantify Only", "Cancel"},
                  .unattendedAnswer = 2};
}

TEST(AlertUserInteraction, TheAlertCarriesTheQuestionsTextsAndButtons) {
  testing::RecordingShell shell;
  AlertUserInteraction interaction(shell, MainQueue::shared());
  shell.modalAnswer = [](const AlertRequest&) { return AlertRequest::firstButtonReturn + 1; };
  EXPECT_EQ(interaction.ask(threeButtonQuestion()), 1u);
  ASSERT_EQ(shell.modalAlerts.size(), 1u);
  const AlertRequest& alert = shell.modalAlerts.front();
  EXPECT_EQ(alert.style, ReportStyle::warning);
  EXPECT_EQ(alert.messageText, "Correlate again?");
  EXPECT_EQ(alert.informativeText, "The search result was correlated before.");
  EXPECT_THAT(alert.buttons, ElementsAre("Correlate", "Quantify Only", "Cancel"));
  EXPECT_THAT(shell.modalAlertsOnMainThread, ElementsAre(true));
}

// A code the buttons cannot give (the alert closed some other way, a shell answering nonsense) is
// no answer of the user: the question keeps its unattended answer.
TEST(AlertUserInteraction, ACodeOutsideTheButtonsGivesTheUnattendedAnswer) {
  struct Case {
    std::int64_t code;
    std::size_t expected;
  };
  const Case cases[] = {{AlertRequest::firstButtonReturn, 0},
                        {AlertRequest::firstButtonReturn + 2, 2},
                        {AlertRequest::firstButtonReturn + 3, 2},
                        {AlertRequest::firstButtonReturn - 1, 2},
                        {0, 2},
                        {-1000, 2}};
  for (const Case& c : cases) {
    testing::RecordingShell shell;
    AlertUserInteraction interaction(shell, MainQueue::shared());
    shell.modalAnswer = [code = c.code](const AlertRequest&) { return code; };
    Question question = threeButtonQuestion();
    question.unattendedAnswer = 2;
    EXPECT_EQ(interaction.ask(question), c.expected) << "code " << c.code;
  }
}

TEST(AlertUserInteraction, AQuestionAskedOffTheMainThreadWaitsForTheAlertOnTheMainThread) {
  testing::RecordingShell shell;
  AlertUserInteraction interaction(shell, MainQueue::shared());
  shell.modalAnswer = [](const AlertRequest&) { return AlertRequest::firstButtonReturn + 1; };
  std::future<std::size_t> answer =
      std::async(std::launch::async, [&interaction] { return interaction.ask(threeButtonQuestion()); });
  // The asking thread cannot have its answer before the main thread has shown the alert.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, answerLimit));
  EXPECT_EQ(answer.get(), 1u);
  EXPECT_THAT(shell.modalAlertsOnMainThread, ElementsAre(true));
}

TEST(AlertUserInteraction, AfterDisconnectingQuestionsGetTheirUnattendedAnswerWithoutAnAlert) {
  testing::RecordingShell shell;
  AlertUserInteraction interaction(shell, MainQueue::shared());
  interaction.disconnect();
  EXPECT_EQ(interaction.ask(threeButtonQuestion()), 2u);
  std::future<std::size_t> answer =
      std::async(std::launch::async, [&interaction] { return interaction.ask(threeButtonQuestion()); });
  ASSERT_EQ(answer.wait_for(answerLimit), std::future_status::ready);
  EXPECT_EQ(answer.get(), 2u);
  EXPECT_TRUE(shell.modalAlerts.empty());
}

// A question asked off the main thread that is still waiting when the application goes away gets
// its unattended answer once the main thread takes it, and no alert shows.
TEST(AlertUserInteraction, AQuestionPendingWhenDisconnectedGetsItsUnattendedAnswer) {
  testing::RecordingShell shell;
  AlertUserInteraction interaction(shell, MainQueue::shared());
  std::future<std::size_t> answer =
      std::async(std::launch::async, [&interaction] { return interaction.ask(threeButtonQuestion()); });
  // Most likely queued on the main thread by now (else asked after disconnecting: the same answer).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  interaction.disconnect();
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, answerLimit));
  EXPECT_EQ(answer.get(), 2u);
  EXPECT_TRUE(shell.modalAlerts.empty());
}

}  // namespace
}  // namespace tessivane
