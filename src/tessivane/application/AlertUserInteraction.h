// AlertUserInteraction - the application's user interaction: each question becomes a modal alert
// of the application shell, shown on the main thread.
//
// ask() may be called from any thread: off the main thread the asking thread waits until the main
// thread has shown the alert and the user has answered; on the main thread the alert is shown at
// once. Questions asked after disconnect() (the application is going away), or when no thread runs
// the main queue, get their unattended answer, and so does an answer outside the buttons.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/UserInteraction.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class ApplicationShell;
class MainQueue;

class AlertUserInteraction final : public UserInteraction {
public:
  AlertUserInteraction(ApplicationShell& shell, MainQueue& mainQueue);

  std::size_t ask(const Question& question) override;
  // Called on the main thread before the shell goes away.
  void disconnect();

  // The alert that asks question.
  static AlertRequest alertFor(const Question& question);

private:
  struct Target {
    ApplicationShell* shell = nullptr;  // read and reset on the main thread only
  };

  MainQueue& mainQueue_;
  std::shared_ptr<Target> target_;
  std::mutex mutex_;
  bool connected_ = true;
};

}  // namespace tessivane
