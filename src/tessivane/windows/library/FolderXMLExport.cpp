/*
 * Takes a list's selected object IDs from a folder panel through a background export to an alert.
 * The panel's answer calls exportIntoFolder, which puts the export on the services' queue and a
 * dependent block on the main queue; that block hands the outcome to report. Window and panel are
 * held by QPointer across these waits, so a window closed meanwhile ends the path quietly.
 */
#include "tessivane/windows/library/FolderXMLExport.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>

#include <cstdio>

#include "exchange/XMLExportOperation.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::FolderXMLExport {

void chooseFolderAndExport(QWidget* window, ProcessServices services, std::vector<ManagedObjectID> objectIDs) {
  if (window == nullptr) return;
  std::fputs((PaneExports::selectionLine(objectIDs.size()) + "\n").c_str(), stdout);
  auto* panel = new QFileDialog(window);
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setWindowTitle(QString::fromUtf8(PaneExports::folderPanelMessage));
  panel->setLabelText(QFileDialog::LookIn, QString::fromUtf8(PaneExports::folderPanelMessage));
  // The answer comes later, when the panel or its window may have been destroyed; these pointers
  // then read as null.
  QPointer<QFileDialog> asked(panel);
  QPointer<QWidget> owner(window);
  // The lambda is mutable so that the captured IDs can be moved on into the export instead of
  // copied.
  SheetQueue::forWindow(window).enqueue(panel, [asked, owner, services, ids = std::move(objectIDs)](int result) mutable {
    if (asked == nullptr || owner == nullptr || result != QDialog::Accepted) return;
    const QStringList folders = asked->selectedFiles();
    // Accepting the panel does not by itself prove a folder was picked, and an empty path must not
    // reach the export.
    if (folders.isEmpty() || folders.first().isEmpty()) return;
    exportIntoFolder(owner, services, std::move(ids), std::filesystem::path(folders.first().toStdString()));
  });
}

bool exportIntoFolder(QWidget* window, ProcessServices services, std::vector<ManagedObjectID> objectIDs,
                      std::filesystem::path folder) {
  auto operation = std::make_shared<XMLExportOperation>(services, std::move(objectIDs), std::move(folder),
                                                        makeProgressWindowManagerOnMainThread(services));
  QPointer<QWidget> owner(window);
  // The block holds the operation weakly, so it does not own what it reports on; if the operation
  // is gone, there is no report.
  std::weak_ptr<XMLExportOperation> ran(operation);
  auto done = std::make_shared<BlockOperation>([owner, ran] {
    const std::shared_ptr<XMLExportOperation> ended = ran.lock();
    if (ended == nullptr || owner == nullptr) return;
    report(owner, ended->isCancelled(), ended->numberOfExportedFiles(), ended->errors());
  });
  // The dependency is set before either operation is queued; otherwise the block could run before
  // the export had ended and report an unfinished count.
  if (!done->addDependency(operation)) return false;
  if (!services.defaultQueue().addOperation(operation)) return false;
  // The report runs on the main queue once the operation has ended, cancelled or not.
  return MainQueue::shared().addOperation(done).has_value();
}

void report(QWidget* window, bool cancelled, std::int64_t exportedFiles, std::span<const Error> errors) {
  std::vector<std::string> descriptions;
  for (const Error& error : errors) descriptions.push_back(error.message());
  const PaneExports::FolderReport texts = PaneExports::folderReport(cancelled, exportedFiles, descriptions);
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  if (texts.listsErrors) {
    // Several errors are worded together as one list. When no text comes back there is nothing to
    // show, and the alert is deleted here because it never becomes a sheet.
    const std::optional<Report> listed = alertForWithActivityMessage(errors, std::string(PaneExports::folderExportActivity));
    if (!listed) {
      delete alert;
      return;
    }
    alert->setMessageText(QString::fromStdString(listed->messageText));
    alert->setInformativeText(QString::fromStdString(listed->informativeText));
  } else {
    alert->setMessageText(QString::fromStdString(texts.message));
    // The informative text is set only when there is one, so a plain message stands alone.
    if (!texts.informativeText.empty()) alert->setInformativeText(QString::fromStdString(texts.informativeText));
  }
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace tessivane::FolderXMLExport
