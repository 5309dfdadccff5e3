/*
 * Shows an error as a sheet on the given window or, without one, hands the whole error to the
 * shared presentation.
 */
#include "tessivane/displays/common/PaneErrorAlert.h"

#include <optional>

#include <QtCore/QString>

#include "foundations/ErrorSupport.h"
#include "platform/core/Error.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

void presentPaneError(const Error& error, QWidget* window) {
  if (window == nullptr) {
    presentErrorWithMessage(error, std::nullopt);
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::critical);
  alert->setMessageText(QString::fromStdString(error.message()));
  // A description equal to the message is left out, so that the sheet does not say the same thing
  // twice.
  if (!error.description().empty() && error.description() != error.message())
    alert->setInformativeText(QString::fromStdString(error.description()));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace tessivane
