// PrecursorSelectionPanels - Qt's file panels for the precursor selection simulations.
#include "tessivane/windows/panels/PrecursorSelectionPanels.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>

namespace tessivane {
namespace {

// Joins bare extensions into one Qt filter entry: {"csv", "txt"} gives "Files (*.csv *.txt)". An
// empty list gives an empty string, which Qt takes as no filter at all, so the panel then shows
// files of every type.
QString nameFilter(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return {};
  QStringList patterns;
  for (const std::string& extension : extensions) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

// The simulation waits for the answer on its worker, so the panel runs modally here.
std::optional<std::filesystem::path> PrecursorSelectionPanels::chooseFileToSave(const SaveFileRequest& request) {
  // Qt takes the starting folder and the suggested name from a single path, so the proposed name
  // is joined to the home folder here.
  const QString proposed = QDir::home().filePath(QString::fromStdString(request.proposedName));
  const QString chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(request.message), proposed,
                                                      nameFilter(request.allowedFileTypes));
  // Qt reports Cancel as an empty string; callers get nullopt for it.
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

// A request for directories wins over multiple selection: it yields at most one folder, and the
// allowed file types play no part. Cancel gives an empty vector in each of the three branches.
std::vector<std::filesystem::path> PrecursorSelectionPanels::chooseFilesToOpen(const OpenFileRequest& request) {
  QStringList chosen;
  const QString caption = QString::fromStdString(request.message);
  if (request.canChooseDirectories) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, caption);
    if (!folder.isEmpty()) chosen << folder;
  } else if (request.allowsMultipleSelection) {
    chosen = QFileDialog::getOpenFileNames(nullptr, caption, QString(), nameFilter(request.allowedFileTypes));
  } else {
    const QString file = QFileDialog::getOpenFileName(nullptr, caption, QString(), nameFilter(request.allowedFileTypes));
    if (!file.isEmpty()) chosen << file;
  }
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.emplace_back(file.toStdString());
  return files;
}

// fromLocalFile adds the file scheme and treats characters such as '#' as part of the name, which
// parsing the path as a URL would not.
void PrecursorSelectionPanels::openInDefaultApplication(const std::filesystem::path& file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace tessivane
