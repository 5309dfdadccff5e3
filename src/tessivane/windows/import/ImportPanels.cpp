// ImportPanels - the open panel and the alerts of the import windows.
#include "tessivane/windows/import/ImportPanels.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListView>
#include <QtWidgets/QTreeView>

#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// A file dialog that, when it chooses files and folders, takes a selected folder on Open as
// chosen, as it takes files, rather than opening it; double-clicking a folder still opens it.
class OpenPanelDialog final : public QFileDialog {
public:
  OpenPanelDialog(QWidget* parent, const QString& caption, bool choosesFolders)
      : QFileDialog(parent, caption), choosesFolders_(choosesFolders) {}

  void accept() override {
    if (!choosesFolders_) {
      QFileDialog::accept();
      return;
    }
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    for (const QString& path : chosen)
      if (!QFileInfo::exists(path)) return;
    Q_EMIT filesSelected(chosen);
    QDialog::accept();
  }

private:
  bool choosesFolders_;
};

// Lets the views of a non-native dialog select several entries (folders too).
void allowSeveralEntries(QFileDialog& dialog) {
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
    if (qobject_cast<QListView*>(view) != nullptr || qobject_cast<QTreeView*>(view) != nullptr)
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

}  // namespace

// The one modal loop of the import actions: the open panel runs modally and the action goes on
// with its answer.
std::vector<std::filesystem::path> ImportPanels::runOpenPanel(const OpenPanelRequest& request, QWidget* parent) {
  OpenPanelDialog dialog(parent, QString::fromStdString(request.message),
                        request.choose == OpenPanelRequest::Choose::filesAndFolders);
  if (request.choose == OpenPanelRequest::Choose::folders) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(request));
  }
  if (request.choose != OpenPanelRequest::Choose::files) {
    // Folders are chosen in the dialog of the toolkit, whose views can select several.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.allowsMultipleSelection) allowSeveralEntries(dialog);
  }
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
