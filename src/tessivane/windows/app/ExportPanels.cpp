// ExportPanels - the save panel of the export actions, and their alerts.
#include "tessivane/windows/app/ExportPanels.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>

namespace tessivane {
namespace {

QStringList saveNameFilters(const SavePanelRequest& request) {
  QStringList patterns;
  for (const std::string& type : request.allowedFileTypes)
    patterns << QStringLiteral("*.%1").arg(QString::fromStdString(type));
  if (patterns.isEmpty()) return {QStringLiteral("All files (*)")};
  return {QStringLiteral("%1 files (%2)")
              .arg(QString::fromStdString(request.allowedFileTypes.front()), patterns.join(' '))};
}

// Puts view beneath the panel's own controls; the panel's layout is a grid when it is Qt's own.
void addAccessoryView(QFileDialog& dialog, QWidget* view) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
  view->show();
}

}  // namespace

std::optional<std::filesystem::path> ExportPanels::runSavePanel(const SavePanelRequest& request, QWidget* accessoryView,
                                                                QWidget* parent) {
  QFileDialog dialog(parent, QString::fromStdString(request.message));
  // Qt's own panel, so that the accessory view has its place in it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setNameFilters(saveNameFilters(request));
  if (request.extensionHidden && !request.allowedFileTypes.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.allowedFileTypes.front()));
  dialog.selectFile(QString::fromStdString(request.nameFieldStringValue));
  QPointer<QWidget> accessory(accessoryView);
  QWidget* accessoryParent = accessoryView != nullptr ? accessoryView->parentWidget() : nullptr;
  if (accessoryView != nullptr) addAccessoryView(dialog, accessoryView);
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // The view belongs to its controller, not to the panel.
  if (accessory) accessory->setParent(accessoryParent);
  if (!accepted) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void ExportPanels::presentAlert(const AlertRequest& alert, AlertCompletion completion) {
  if (presentAlert_) presentAlert_(alert, nullptr, std::move(completion));
}

}  // namespace tessivane
