// ImportPanels - the open panel and the alerts of the import windows.
#include "tessivane/windows/import/ImportPanels.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>

#include "tessivane/ui/Alert.h"

namespace tessivane {

// The one modal loop of the import actions: the open panel runs modally and the action goes on
// with its answer.
std::vector<std::filesystem::path> ImportPanels::runOpenPanel(const OpenPanelRequest& request, QWidget* parent) {
  QFileDialog dialog(parent, QString::fromStdString(request.message));
  dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(nameFilters(request));
  if (!request.directory.empty()) dialog.setDirectory(QString::fromStdString(request.directory.string()));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
  std::vector<std::filesystem::path> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
  return chosen;
}

QStringList ImportPanels::nameFilters(const OpenPanelRequest& request) {
  QStringList patterns;
  for (const std::string& type : request.allowedFileTypes) patterns << QStringLiteral("*.%1").arg(QString::fromStdString(type));
  QStringList filters;
  if (!patterns.isEmpty()) filters << QStringLiteral("Importable files (%1)").arg(patterns.join(QLatin1Char(' ')));
  filters << QStringLiteral("All files (*)");
  return filters;
}

void ImportPanels::presentAlert(const AlertRequest& alert, QWidget* window, AlertCompletion completion) {
  if (presentAlert_) presentAlert_(alert, window, std::move(completion));
}

ImportPanels::SheetEnder ImportPanels::beginAnalysingSheet(QWidget* window) {
  auto* alert = new Alert;
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromLatin1(analysingMessage));
  QPointer<Alert> shown(alert);
  alert->beginSheetModalForWindow(window, [](int) {});
  return [shown] {
    if (shown) shown->done(0);
  };
}

}  // namespace tessivane
