// FakeLinkOperations - stand-ins for the correlation of search data and the quantification of
// peptides that the link actions of search results, search groups and protein groups start: they
// work on nothing and end with the counts, errors or cancellation a test chooses. Registered in the
// operations registry of a test delegate, with recording progress displays for the launcher.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

// How a fake operation ends.
struct FakeOperationEnd {
  std::int64_t count = 0;
  std::vector<Error> failures{};
  bool cancelInside = false;
};

class FakeCorrelation final : public DatabaseSearchDataCorrelation {
public:
  FakeCorrelation(DatabaseSearchDataCorrelationRequest request, FakeOperationEnd end)
      : DatabaseSearchDataCorrelation(std::move(request)), end_(std::move(end)) {}
  std::int64_t numberOfCorrelatedFragmentSpectra() const override { return end_.count; }

protected:
  void main() override {
    for (const Error& error : end_.failures) addError(error);
    if (end_.cancelInside) cancel();
  }

private:
  FakeOperationEnd end_;
};

class FakePeptideQuantification final : public PeptideQuantification {
public:
  FakePeptideQuantification(PeptideQuantificationRequest request, FakeOperationEnd end)
      : PeptideQuantification(std::move(request)), end_(std::move(end)) {}
  std::int64_t numberOfQuantifiedPeptides() const override { return end_.count; }

protected:
  void main() override {
    for (const Error& error : end_.failures) addError(error);
    if (end_.cancelInside) cancel();
  }

private:
  FakeOperationEnd end_;
};

// Registers the fakes and a recording progress display factory with delegate's services; keeps
// the last operations made and every display.
class FakeLinkOperations {
public:
  explicit FakeLinkOperations(TestProcessDelegate& delegate) : delegate_(delegate) {
    RunOperationRegistry& registry = delegate.services().registry<RunOperationRegistry>();
    registry.registerSearchDataCorrelator([this](DatabaseSearchDataCorrelationRequest request) {
      correlation = std::make_shared<FakeCorrelation>(std::move(request), end);
      return correlation;
    });
    registry.registerPeptideQuantifier([this](PeptideQuantificationRequest request) {
      quantification = std::make_shared<FakePeptideQuantification>(std::move(request), end);
      return quantification;
    });
    LinkActionLaunch::setProgressDisplayFactory(delegate.services(), [this] {
      auto display = std::make_shared<RecordingProgressManager>();
      displays.push_back(display);
      return display;
    });
  }
  ~FakeLinkOperations() { LinkActionLaunch::setProgressDisplayFactory(delegate_.services(), nullptr); }
  FakeLinkOperations(const FakeLinkOperations&) = delete;
  FakeLinkOperations& operator=(const FakeLinkOperations&) = delete;

  // Runs the main queue until the completion has run and answers what it told the user; the
  // termination and script counters are back where they were.
  std::vector<Report> completed() {
    using namespace std::chrono_literals;
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return delegate_.terminationActivityCounter().isIdle(); }, 60s));
    EXPECT_TRUE(delegate_.scriptOperationCounter().isIdle());
    return delegate_.recordingSink().reports();
  }

  // How the next operations end.
  FakeOperationEnd end{.count = 3};
  std::shared_ptr<FakeCorrelation> correlation;
  std::shared_ptr<FakePeptideQuantification> quantification;
  std::vector<std::shared_ptr<RecordingProgressManager>> displays;

private:
  TestProcessDelegate& delegate_;
};

}  // namespace tessivane::testing
