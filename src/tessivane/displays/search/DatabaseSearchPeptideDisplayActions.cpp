// DatabaseSearchPeptide_Display - the pane's own actions: the sheet that unlinks the result from
// its fragment spectra (all of it, or by a score threshold or significance level), and the panes of
// a protein group and of a molecular marker group made from the identified sequences.
#include <QtWidgets/QDialog>

#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

// ---- The unlinking sheet

QDialog* DatabaseSearchPeptide_Display::makeUnlinkingSheet() {
  QPointer<DatabaseSearchPeptide_Display> self(this);
  return PeptideUnlinkingSheet::make(*this, QStringLiteral("Unlink Entire Search"), [self](int returnCode) {
    if (self != nullptr) self->unlinkingSheetEnded(returnCode);
  });
}

void DatabaseSearchPeptide_Display::unlinkFragmentSpectra() {
  if (unlinkingSheet_ == nullptr) unlinkingSheet_ = makeUnlinkingSheet();
  PeptideUnlinkingSheet::open(*unlinkingSheet_);
}

void DatabaseSearchPeptide_Display::unlinkingSheetEnded(int returnCode) {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == unlinkAll) {
    manager->unlinkFromAllChromatograms();
    return;
  }
  if (returnCode != unlinkByThreshold) return;
  if (const std::optional<PeptideUnlinkingSheet::Threshold> threshold = PeptideUnlinkingSheet::thresholdOf(*unlinkingSheet_))
    manager->unlinkPeptidesWithThresholdOfType(threshold->text, threshold->type);
}

// ---- Protein group and marker group panes

void DatabaseSearchPeptide_Display::addPaneAtThisPlace(ManagedObject& object) {
  PaneGridHost* host = gridHost();
  if (host == nullptr) return;
  const Point place = viewLocationInWindow();
  const Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
  if (host->arrangement().addViewControllerForDataObject(RepresentedObject{.storedObject = &object}, context) == nullptr)
    logWarning(displaysLogCategory, "No pane could be opened for the group made from the identified sequences.");
}

void DatabaseSearchPeptide_Display::createProteinGroupViewFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  Expected<ProteinGroup*> group = result->createProteinGroup();
  if (!group || *group == nullptr) {
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QStringLiteral("Could not generate a Protein Group"));
    if (!group) alert->setInformativeText(QString::fromStdString(group.error().description()));
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    alert->beginSheetModalForWindow(window(), nullptr);
    return;
  }
  addPaneAtThisPlace(**group);
}

void DatabaseSearchPeptide_Display::createMolecularMarkerGroupFromSequences() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  if (result->chromatogram() == nullptr) {
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QStringLiteral("Could not generate a Molecular Marker Group"));
    alert->setInformativeText(QStringLiteral("The identified peptides must be associated with fragment spectra to allow "
                                             "the formation of a marker group."));
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    alert->beginSheetModalForWindow(nullptr, nullptr);
    return;
  }
  QPointer<DatabaseSearchPeptide_Display> self(this);
  ManagedObjectContext* context = result->managedObjectContext();
  manager->createMolecularMarkerGroupWithCompletionBlock([self, context](const ManagedObjectID& groupID) {
    Expected<ManagedObject*> found = context->existingObjectWithID(groupID);
    auto* group = found ? dynamic_cast<MolecularMarkerGroup*>(*found) : nullptr;
    if (self == nullptr || group == nullptr) return;
    self->addPaneAtThisPlace(*group);
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::informational);
    alert->setMessageText(QStringLiteral("The Molecular Marker Group \"%1\" was created")
                              .arg(QString::fromStdString(group->name().value_or(std::string()))));
    alert->setInformativeText(QStringLiteral("It contains %1 markers with a total of %2 fragment ions")
                                  .arg(group->numberOfMarkers().value_or(0))
                                  .arg(group->numberOfMarkerFragments().value_or(0)));
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    alert->beginSheetModalForWindow(self->window(), nullptr);
  });
}

}  // namespace tessivane
