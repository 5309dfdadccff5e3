// ScriptedUserInteraction - answers questions from a list given beforehand, for tests.
#include "platform/core/ScriptedUserInteraction.h"

namespace tessivane {

std::size_t ScriptedUserInteraction::ask(const Question& question) {
  const std::scoped_lock lock(mutex_);
  // The question is kept before an answer is picked, so questions() also holds those that got the
  // unattended answer.
  questions_.push_back(question);
  if (answers_.empty()) return question.unattendedAnswer;
  const std::size_t answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedUserInteraction::addAnswer(std::size_t buttonIndex) {
  const std::scoped_lock lock(mutex_);
  answers_.push_back(buttonIndex);
}

// Returns a copy made under the lock, so the caller can read it while other threads go on asking.
std::vector<Question> ScriptedUserInteraction::questions() const {
  const std::scoped_lock lock(mutex_);
  return questions_;
}

}  // namespace tessivane
