/*
 * Exports the object shown by a pane to a file the user picks. A selector is mapped to a format,
 * and the format together with the pane's class name yields the export's entry, which holds the
 * expected entity, file type and messages. An export request checks that the pane can act, queues
 * a save panel on its window, and writes the file once the panel is accepted, with an alert for a
 * failure or for a success that has a message. Because the answer comes later, the pane is held
 * weakly, and the object is fetched and checked again before writing.
 */
#include "tessivane/displays/framework/DisplayPaneExports.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "stored/StoredObject.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {

namespace {

// No format means the selector is not an export, which the callers take as a plain refusal.
std::optional<PaneExports::Format> formatOf(std::string_view selector) {
  if (selector == DisplayPane::exportAsXMLSelector) return PaneExports::Format::ruvXML;
  if (selector == DisplayPane::exportAsRuvTxtSelector) return PaneExports::Format::ruvTxt;
  if (selector == DisplayPane::exportAsTextSelector) return PaneExports::Format::text;
  return std::nullopt;
}

// Climbs from the object's entity through its parents, so an object of a derived entity also
// counts: with C under B under A, an object of C is accepted for A.
bool isOfEntity(const ManagedObject& object, std::string_view entity) {
  for (const EntityDescription* description = &object.entity(); description != nullptr; description = description->parentEntity())
    if (description->name() == entity) return true;
  return false;
}

}  // namespace

// Keeps only a reference, so the pane must outlive this object.
DisplayPaneExports::DisplayPaneExports(DisplayPane& pane) : pane_(pane) {}

// Says whether this class of pane offers the export at all; whether it can run right now is
// decided by canAct.
bool DisplayPaneExports::exportsFor(std::string_view selector) const {
  const std::optional<PaneExports::Format> format = formatOf(selector);
  return format && PaneExports::member(pane_.paneClassName(), *format).has_value();
}

void DisplayPaneExports::exportShownObject(std::string_view selector) {
  QPointer<DisplayPane> pane(&pane_);
  // The selector is copied because its view may be gone by the time the panel is answered. This
  // object is not captured, as it may vanish along with the pane.
  runSavePanel(selector, [pane, selector = std::string(selector)](const std::filesystem::path& file, QWidget* window) {
    // The object as it is once the panel is confirmed: it may have gone meanwhile.
    if (pane != nullptr) finishSavePanel(pane->paneClassName(), selector, pane->exportedObject(), file, window);
  });
}

bool DisplayPaneExports::canAct(std::string_view selector) const {
  const std::optional<PaneExports::Format> format = formatOf(selector);
  if (!format || pane_.displayManager() == nullptr) return false;
  const std::optional<PaneExports::Member> member = PaneExports::member(pane_.paneClassName(), *format);
  const ManagedObject* object = pane_.exportedObject();
  if (!member || object == nullptr || !isOfEntity(*object, member->entity)) return false;
  const QWidget* sheetWindow = pane_.window();
  // QWidget::window returns the widget itself when it has no parent window. Such a pane has no
  // separate window to carry the sheet.
  return sheetWindow != nullptr && sheetWindow != &pane_;
}

// True means that the panel was queued, not that a file was written.
bool DisplayPaneExports::runSavePanel(std::string_view selector, FileChosen chosen) {
  if (!canAct(selector)) return false;
  // Both optionals can be dereferenced without a check because canAct has just confirmed them.
  const std::optional<PaneExports::Member> member = PaneExports::member(pane_.paneClassName(), *formatOf(selector));
  ManagedObject* object = pane_.exportedObject();
  QWidget* sheetWindow = pane_.window();
  const auto* shown = dynamic_cast<const StoredObject*>(object);
  // The suggested file name uses the object's own kind if it is a StoredObject, and otherwise the
  // kind belonging to the entry's entity.
  const std::string kind = shown != nullptr ? shown->kindOfObject() : std::string(PaneExports::kindOfEntity(member->entity));
  const std::string name = pane_.exportedObjectName();

  auto* panel = new SavePanelWithAccessory(sheetWindow, QString::fromUtf8(member->panelMessage));
  panel->setAllowedFileTypes(QStringList{QString::fromUtf8(member->fileType)});
  panel->setNameFieldStringValue(QString::fromStdString(PaneExports::suggestedFileName(kind, name)));
  QPointer<SavePanelWithAccessory> asked(panel);
  QPointer<QWidget> owner(sheetWindow);
  SheetQueue::forWindow(sheetWindow).enqueue(panel, [asked, owner, chosen = std::move(chosen)](int result) {
    // Panel and window may both be gone when the answer arrives, and a cancelled panel ends here
    // without calling chosen.
    if (asked == nullptr || owner == nullptr || result != QDialog::Accepted) return;
    const QStringList files = asked->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return;
    chosen(std::filesystem::path(files.first().toStdString()), owner);
  });
  return true;
}

bool DisplayPaneExports::finishSavePanel(std::string_view paneClass, std::string_view selector, ManagedObject* object,
                                         const std::filesystem::path& file, QWidget* window) {
  const std::optional<PaneExports::Format> format = formatOf(selector);
  const std::optional<PaneExports::Member> member = format ? PaneExports::member(paneClass, *format) : std::nullopt;
  // Everything is checked afresh, since the object may have changed or gone while the panel was
  // open. These refusals return false without an alert.
  if (!member || object == nullptr || file.empty() || !isOfEntity(*object, member->entity)) return false;
  // Only the XML format has a writer of its own; the other two share the text writer.
  const Expected<void> written =
      *format == PaneExports::Format::ruvXML ? writeRuvXMLDocument(*object, file) : writeRuvTxtDocument(*object, file);
  // A success without a message stays silent, while a failure goes on to the alert.
  if (written && member->successMessage.empty()) return true;
  auto* alert = new Alert();
  if (written) {
    alert->setAlertStyle(Alert::Style::informational);
    alert->setMessageText(QString::fromUtf8(member->successMessage));
  } else {
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QString::fromUtf8(member->failureMessage));
    // The error may be read only in this branch, as the result holds one only when writing failed.
    alert->setInformativeText(QString::fromStdString(PaneExports::failureReason(written.error().message())));
  }
  alert->beginSheetModalForWindow(window, nullptr);
  return written.has_value();
}

}  // namespace tessivane
