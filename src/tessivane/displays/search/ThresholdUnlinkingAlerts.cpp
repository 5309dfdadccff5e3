/*
 * Builds the two warning sheets for threshold unlinking, one for unusable input and one for a
 * failed save. Each has a single button and is started on the given window with no completion
 * handler, so the caller learns nothing back.
 */
#include "tessivane/displays/search/ThresholdUnlinkingAlerts.h"

#include <QtCore/QString>

#include "tessivane/ui/Alert.h"

namespace tessivane {

void tellThresholdIsNoNumber(QWidget* window, std::string_view thresholdText) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QStringLiteral("No peptide was unlinked."));
  // The text is converted with its explicit size, since a string_view need not end in a null
  // character.
  alert->setInformativeText(QStringLiteral("The threshold \"%1\" is not a number of 0 or more.")
                                .arg(QString::fromUtf8(thresholdText.data(), static_cast<qsizetype>(thresholdText.size()))));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

void tellUnlinkingNotSaved(QWidget* window, const std::string& reason) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QStringLiteral("Could not save the store after unlinking peptides from their fragment spectra."));
  alert->setInformativeText(QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace tessivane
