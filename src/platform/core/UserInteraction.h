// UserInteraction - a question the user answers before work goes on: a message, an informative
// text and buttons; the answer is the index of the button chosen.
//
// The application asks with a modal alert; programs without a user (the services, the deletion
// program) answer with the question's unattended answer. Called on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/ReportSink.h"

namespace tessivane {

struct Question {
  ReportStyle style = ReportStyle::informational;
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
  // The answer when no one can be asked: the button that leaves everything as it is.
  std::size_t unattendedAnswer = 0;
};

class UserInteraction {
public:
  virtual ~UserInteraction() = default;
  // The index of the button chosen, below question.buttons.size().
  virtual std::size_t ask(const Question& question) = 0;
};

// Answers every question with its unattended answer.
class UnattendedUserInteraction final : public UserInteraction {
public:
  std::size_t ask(const Question& question) override { return question.unattendedAnswer; }
};

}  // namespace tessivane
