// AlertUserInteraction - questions asked with modal alerts on the main thread.
#include "tessivane/application/AlertUserInteraction.h"

#include <optional>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/application/ApplicationShell.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {

// Asks a question by running a modal alert on the main queue and waiting for it, then turns the
// button's code into an index. The shell is reached through the shared Target, which disconnect
// clears, so a question already queued at that moment finds no shell. Each way of getting no
// usable answer ends in the question's unattendedAnswer.
AlertUserInteraction::AlertUserInteraction(ApplicationShell& shell, MainQueue& mainQueue)
    : mainQueue_(mainQueue), target_(std::make_shared<Target>(Target{&shell})) {}

AlertRequest AlertUserInteraction::alertFor(const Question& question) {
  return AlertRequest{.style = question.style, .messageText = question.messageText,
                      .informativeText = question.informativeText, .buttons = question.buttons};
}

std::size_t AlertUserInteraction::ask(const Question& question) {
  {
    std::lock_guard lock(mutex_);
    if (!connected_) return question.unattendedAnswer;
  }
  // Stays empty when the task ran but found the shell gone, which is told apart below from a queue
  // that did not run the task.
  std::optional<std::int64_t> response;
  const AlertRequest alert = alertFor(question);
  Expected<void> shown = mainQueue_.performAndWait([&response, &alert, target = target_] {
    if (target->shell != nullptr) response = target->shell->runModalAlert(alert);
  });
  if (!shown) {
    logWarning(applicationLogCategory, fmt::format("The question \"{}\" was answered unattended: {}",
                                                   question.messageText, shown.error().description()));
    return question.unattendedAnswer;
  }
  if (!response) return question.unattendedAnswer;
  // Codes count up from 1000: 1001 gives index 1, the second button.
  const std::int64_t index = *response - AlertRequest::firstButtonReturn;
  // An alert without buttons shows a single "OK": its answer is the first button.
  const std::size_t buttonCount = question.buttons.empty() ? 1 : question.buttons.size();
  if (index < 0 || static_cast<std::size_t>(index) >= buttonCount) return question.unattendedAnswer;
  return static_cast<std::size_t>(index);
}

void AlertUserInteraction::disconnect() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  target_->shell = nullptr;
}

}  // namespace tessivane
