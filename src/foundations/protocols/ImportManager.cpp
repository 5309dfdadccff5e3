// ImportManager - the progress of a service's work, sent to the application's window.
#include "foundations/protocols/ImportManager.h"

#include "foundations/protocols/ProgressDictionary.h"

namespace tessivane {

void ImportManager::present(const ProgressUpdate& update, const ProgressState&) {
  using Kind = ProgressUpdate::Kind;
  if (update.kind == Kind::show) return openProgressManager();
  if (update.kind == Kind::close) return closeProgressManager();
  std::optional<Value::Dictionary> values = ProgressDictionary::forUpdate(update, shownIndicatorValue_);
  if (update.kind == Kind::maximumIndicatorValue) shownIndicatorValue_ = 0;  // the window starts the bar again
  if (update.kind == Kind::indicatorValue) shownIndicatorValue_ = update.number;
  if (update.kind == Kind::incrementIndicator) shownIndicatorValue_ += update.number;
  if (values) updateProgressManager(std::move(*values));
}

}  // namespace tessivane
