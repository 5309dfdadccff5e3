// ScriptedUserInteraction - answers questions from a list given beforehand and keeps the questions,
// for tests. Once the list is used up, questions get their unattended answer. Thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/core/UserInteraction.h"

namespace tessivane {

class ScriptedUserInteraction final : public UserInteraction {
public:
  std::size_t ask(const Question& question) override;

  void addAnswer(std::size_t buttonIndex);
  std::vector<Question> questions() const;

private:
  mutable std::mutex mutex_;
  std::deque<std::size_t> answers_;
  std::vector<Question> questions_;
};

}  // namespace tessivane
