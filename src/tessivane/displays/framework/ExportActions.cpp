#include "tessivane/displays/framework/ExportActions.h"

namespace tessivane {

namespace {
ExportActions*& sharedExportActions() {
  static ExportActions* actions = nullptr;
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
