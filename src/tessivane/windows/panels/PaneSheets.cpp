/*
 * Opens three kinds of sheet for a pane and keeps each sheet's controller until the sheet has
 * ended. A begin method stores the controller and starts the sheet with a callback; the callback
 * handles the return code, informs the caller and hands the controller to a timer for deletion.
 * Several replacement and mass change sheets can be held at once, but there is one slot for the
 * sequence sheet. The callbacks watch alive_ and do nothing once it has expired.
 */
#include "tessivane/windows/panels/PaneSheets.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <algorithm>
#include <utility>

#include "platform/store/ManagedObject.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/windows/panels/AAReplacementController.h"
#include "tessivane/windows/panels/MolecularMarkerMassChangeController.h"
#include "tessivane/windows/panels/SequenceToMarkerWindowController.h"

namespace tessivane {
namespace {

// Takes controller out of controllers and deletes it once the event that ended its sheet has been
// handled: it may still be on the call stack.
template <typename Controller>
void releaseSheetLater(std::vector<std::unique_ptr<Controller>>& controllers, const Controller* controller) {
  auto found = std::ranges::find_if(controllers, [controller](const auto& held) { return held.get() == controller; });
  if (found == controllers.end()) return;
  // The callback is empty and only owns the controller until the event loop has run it. The move
  // has to come before the erase, which would otherwise delete the controller right here.
  QTimer::singleShot(0, QCoreApplication::instance(), [held = std::shared_ptr<Controller>(std::move(*found))] {});
  controllers.erase(found);
}

}  // namespace

PaneSheets::PaneSheets(std::function<bool()> showsToolTips, std::function<QWidget*()> mainWindow)
    : showsToolTips_(std::move(showsToolTips)), mainWindow_(std::move(mainWindow)) {}

PaneSheets::~PaneSheets() {
  // Goes first: deleting a controller can end its sheet and so run its callback, which must find
  // alive_ expired and leave the lists being cleared alone.
  alive_.reset();
  aaReplacementControllers_.clear();
  markerMassChangeControllers_.clear();
  sequenceToMarkerWindowController_.reset();
}

void PaneSheets::showFailure(QWidget* window, const char* message, const Error& error) {
  auto* alert = new Alert;
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(message));
  alert->setInformativeText(QString::fromStdString(error.message()));
  alert->addButtonWithTitle("Ok");
  alert->beginSheetModalForWindow(window, {});
}

void PaneSheets::beginAminoAcidReplacementSheet(QWidget* window, ManagedObject* proteinContainer,
                                                std::function<void()> reloadPeptides) {
  const ManagedObjectContext* context = proteinContainer != nullptr ? proteinContainer->managedObjectContext() : nullptr;
  auto& controller = aaReplacementControllers_.emplace_back(
      std::make_unique<AAReplacementController>(proteinContainer, processResidueLibrary(context)));
  // The callback captures this pointer and not the reference above: a later emplace_back may move
  // the list's elements, but the controller stays at its address.
  AAReplacementController* sheet = controller.get();
  // The pane's window may be destroyed while the sheet is up; the guarded pointer then hands
  // showFailure a null instead of a dangling pointer.
  QPointer<QWidget> paneWindow(window);
  sheet->beginSheetOn(window, [this, alive = std::weak_ptr<bool>(alive_), sheet, paneWindow,
                               reload = std::move(reloadPeptides)](int returnCode) {
    if (alive.expired()) return;
    Expected<void> replaced = sheet->replaceAminoAcidsBlock(returnCode);
    if (!replaced) showFailure(paneWindow.data(), replacementErrorMessage, replaced.error());
    // Runs for each return code and after a failure too, so the caller can't take it as a sign
    // that something was replaced.
    if (reload) reload();
    releaseSheetLater(aaReplacementControllers_, sheet);
  });
}

void PaneSheets::beginMarkerMassChangeSheet(QWidget* window, MolecularMarkerGroup* group,
                                            std::function<void()> reloadMarkers) {
  auto& controller = markerMassChangeControllers_.emplace_back(
      std::make_unique<MolecularMarkerMassChangeController>(group, showsToolTips_));
  MolecularMarkerMassChangeController* sheet = controller.get();
  QPointer<QWidget> paneWindow(window);
  sheet->beginSheetOn(window, [this, alive = std::weak_ptr<bool>(alive_), sheet, paneWindow,
                               reload = std::move(reloadMarkers)](int returnCode) {
    if (alive.expired()) return;
    // A cancel comes back as success with nothing changed, so it raises no alert.
    Expected<void> modified = sheet->modifyMassesBlock(returnCode);
    if (!modified) showFailure(paneWindow.data(), massChangeErrorMessage, modified.error());
    if (reload) reload();
    // Stays last, as it gives up the list's hold on the controller that the steps above still use.
    releaseSheetLater(markerMassChangeControllers_, sheet);
  });
}

void PaneSheets::beginSequenceToMarkerSheet(QWidget* window, const SequenceToMarkerSettings& settings,
                                            std::function<void(int returnCode)> completion) {
  // A held controller means the new request is answered on the spot: its completion runs before
  // this method returns.
  if (sequenceToMarkerWindowController_ != nullptr) {
    // One conversion is confirmed at a time: the one asked for later is cancelled.
    if (completion) completion(conversionCancelled);
    return;
  }
  sequenceToMarkerWindowController_ = std::make_unique<SequenceToMarkerWindowController>();
  SequenceToMarkerWindowController* sheet = sequenceToMarkerWindowController_.get();
  sheet->viewController().setRepresentedObject(settings);
  // The sheet goes over the main window if there is one, else over the window passed in.
  QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
  sheet->beginSheetOn(main != nullptr ? main : window, [this, alive = std::weak_ptr<bool>(alive_),
                                                       completion = std::move(completion)](int returnCode) {
    if (alive.expired()) return;
    // Every code but conversionConfirmed reaches the caller as conversionCancelled. The slot is
    // still taken during this call, so a conversion asked for from within completion is cancelled.
    if (completion) completion(returnCode == conversionConfirmed ? conversionConfirmed : conversionCancelled);
    if (sequenceToMarkerWindowController_ == nullptr) return;
    // The move empties the slot at once, so the next sheet can begin, while the old controller
    // lives until the timer has fired because its code may still be on the call stack.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [held = std::shared_ptr<SequenceToMarkerWindowController>(
                            std::move(sequenceToMarkerWindowController_))] {});
  });
}

}  // namespace tessivane
