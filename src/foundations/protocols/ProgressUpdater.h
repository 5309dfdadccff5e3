// ProgressUpdater - what the streamed exports report their progress through: a function taking the
// keys of the progress dictionary that such work sends ("message", "maximumIndicatorValue",
// "incrementBy", "incrementCounter1By", "incrementCounter2By", "info"), each only when present.
//
// progressUpdaterFor() applies them to a ProgressManager by the progress dictionary's own rules
// (ProgressDictionary::apply), so that an export's window reads them as a service's window does:
// "info" is filled with counter 1 when only "incrementCounter1By" came with it, with both counters
// when both came. The function may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

class ProgressManager;

struct ProgressUpdaterValues {
  std::optional<std::string> message = std::nullopt;
  std::optional<double> maximumIndicatorValue = std::nullopt;  // -1: indeterminate
  std::optional<double> incrementBy = std::nullopt;
  std::optional<std::int64_t> incrementCounter1By = std::nullopt;
  std::optional<std::int64_t> incrementCounter2By = std::nullopt;
  std::optional<std::string> info = std::nullopt;  // a format of the counters ("%li spectra exported")

  // The values as a progress dictionary.
  Value::Dictionary dictionary() const;
};

using ProgressUpdater = std::function<void(const ProgressUpdaterValues&)>;

// An updater that applies what it is given to manager; an updater that does nothing for a null one.
ProgressUpdater progressUpdaterFor(std::shared_ptr<ProgressManager> manager);

}  // namespace tessivane
