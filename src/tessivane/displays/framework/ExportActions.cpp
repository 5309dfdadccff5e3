/*
 * Holds one process-wide pointer that setShared writes and shared reads. It is not owned and stays
 * null until lent, so callers must test it.
 */
#include "tessivane/displays/framework/ExportActions.h"

#include "tessivane/ui/ProcessHooks.h"

namespace tessivane {

namespace {
ExportActions*& sharedExportActions() {
  static ExportActions* actions = nullptr;
  // Registered once, at first access.
  static const ProcessHookRegistration hook("ExportActions::setShared", [] { return actions != nullptr; });
  return actions;
}
}  // namespace

ExportActions* ExportActions::shared() {
  return sharedExportActions();
}

void ExportActions::setShared(ExportActions* actions) {
  sharedExportActions() = actions;
}

}  // namespace tessivane
