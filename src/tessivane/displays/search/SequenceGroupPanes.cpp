// SequenceGroupPanes - the panes of groups made from a peptide pane's sequences.
#include "tessivane/displays/search/SequenceGroupPanes.h"

#include <QtCore/QPointer>

#include <string>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/ui/Alert.h"

namespace tessivane::SequenceGroupPanes {

// Does nothing when the pane is in no grid. Otherwise the pane's window location travels in the
// request's context as a two-element array, x before y, and the pane itself is named as the
// neighbour.
void addPaneAtPlaceOf(DisplayPane& pane, ManagedObject& object) {
  PaneGridHost* host = pane.gridHost();
  if (host == nullptr) return;
  const Point place = pane.viewLocationInWindow();
  const Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
  if (pane.paneEnvironment().requests().openPane(
          {.nextTo = &pane, .dataObject = RepresentedObject{.storedObject = &object}, .context = context}) == nullptr)
    logWarning(displaysLogCategory, "No pane could be opened for the group made from the identified sequences.");
}

// Three outcomes: a group opens its pane, an error shows an alert with the error's description,
// and a success holding a null group shows the same alert without a reason.
void showProteinGroup(DisplayPane& pane, const Expected<ProteinGroup*>& group) {
  if (group && *group != nullptr) {
    addPaneAtPlaceOf(pane, **group);
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QStringLiteral("Could not generate a Protein Group"));
  // error() may be read only when the Expected holds no value, so a null group must not reach it.
  if (!group) alert->setInformativeText(QString::fromStdString(group.error().description()));
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(pane.window(), nullptr);
}

void alertNoFragmentSpectra() {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QStringLiteral("Could not generate a Molecular Marker Group"));
  alert->setInformativeText(QStringLiteral("The identified peptides must be associated with fragment spectra to allow "
                                           "the formation of a marker group."));
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  // Takes no pane, so the alert is started without a window, unlike the others here.
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

// Returns a function meant to run later, when the marker group exists. The pane is tracked and may
// be gone by then, but context is held as a plain pointer and must outlive the returned function.
std::function<void(const ManagedObjectID& groupID)> showMadeMarkerGroup(DisplayPane& pane, ManagedObjectContext* context) {
  // QPointer becomes null when the pane is destroyed, which the check inside the function relies
  // on.
  QPointer<DisplayPane> self(&pane);
  return [self, context](const ManagedObjectID& groupID) {
    // The group is fetched anew by its ID in context; a failed lookup and an object of another
    // class both end as null.
    Expected<ManagedObject*> found = context->existingObjectWithID(groupID);
    auto* group = found ? dynamic_cast<MolecularMarkerGroup*>(*found) : nullptr;
    // Without the pane there is no place to open at and no window for the alert, so neither is
    // shown, though the group itself remains.
    if (self == nullptr || group == nullptr) return;
    addPaneAtPlaceOf(*self, *group);
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::informational);
    alert->setMessageText(QStringLiteral("The Molecular Marker Group \"%1\" was created")
                              .arg(QString::fromStdString(group->name().value_or(std::string()))));
    // Missing counts are shown as 0, and a missing name above as empty quotes.
    alert->setInformativeText(QStringLiteral("It contains %1 markers with a total of %2 fragment ions")
                                  .arg(group->numberOfMarkers().value_or(0))
                                  .arg(group->numberOfMarkerFragments().value_or(0)));
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    alert->beginSheetModalForWindow(self->window(), nullptr);
  };
}

}  // namespace tessivane::SequenceGroupPanes
