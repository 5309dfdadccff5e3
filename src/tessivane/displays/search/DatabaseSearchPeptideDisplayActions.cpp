// DatabaseSearchPeptide_Display - the pane's own actions: the sheet that unlinks the result from
// its fragment spectra (all of it, or by a score threshold or significance level), and the panes of
// a protein group and of a molecular marker group made from the identified sequences.
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <string>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

QLineEdit* fieldOf(QDialog* sheet, int tag) { return qobject_cast<QLineEdit*>(findByTag(sheet, tag)); }

QLineEdit* addField(QDialog* sheet, QFormLayout* form, const QString& label, int tag) {
  auto* field = new QLineEdit(sheet);
  setTag(*field, tag);
  field->setMinimumWidth(120);
  form->addRow(label, field);
  return field;
}

QPushButton* addButton(QDialog* sheet, QHBoxLayout* row, const QString& title, int tag, int returnCode) {
  auto* button = new QPushButton(title, sheet);
  setTag(*button, tag);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, sheet, [sheet, returnCode] { sheet->done(returnCode); });
  row->addWidget(button);
  return button;
}

}  // namespace

// ---- The unlinking sheet

QDialog* DatabaseSearchPeptide_Display::makeUnlinkingSheet() {
  auto* sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("PeptideIDUnlinkingDialog"));
  sheet->setWindowTitle(QStringLiteral("Unlink Peptides from Fragment Spectra"));
  auto* column = new QVBoxLayout(sheet);
  auto* form = new QFormLayout();
  QLineEdit* score = addField(sheet, form, QStringLiteral("Score threshold:"), scoreThresholdFieldTag);
  QLineEdit* significance = addField(sheet, form, QStringLiteral("Significance level:"), significanceLevelFieldTag);
  column->addLayout(form);
  // At most one threshold holds text: beginning to type in one empties the other.
  QObject::connect(score, &QLineEdit::textEdited, significance, [significance] { significance->clear(); });
  QObject::connect(significance, &QLineEdit::textEdited, score, [score] { score->clear(); });
  auto* buttons = new QHBoxLayout();
  addButton(sheet, buttons, QStringLiteral("Unlink Entire Search"), unlinkAllButtonTag, unlinkAll);
  buttons->addStretch(1);
  addButton(sheet, buttons, QStringLiteral("Cancel"), cancelButtonTag, unlinkingCancelled);
  addButton(sheet, buttons, QStringLiteral("Unlink"), unlinkByThresholdButtonTag, unlinkByThreshold);
  column->addLayout(buttons);
  QPointer<DatabaseSearchPeptide_Display> self(this);
  QObject::connect(sheet, &QDialog::finished, this, [self](int returnCode) {
    if (self != nullptr) self->unlinkingSheetEnded(returnCode);
  });
  return sheet;
}

void DatabaseSearchPeptide_Display::unlinkFragmentSpectra() {
  if (unlinkingSheet_ == nullptr) unlinkingSheet_ = makeUnlinkingSheet();
  const bool tips = UserDefaults::standard().boolForKey("displayInfoMessages");
  const auto tip = [tips](const char* text) { return tips ? QString::fromUtf8(text) : QString(); };
  fieldOf(unlinkingSheet_, scoreThresholdFieldTag)
      ->setToolTip(tip("Peptides with an identification score up to this value will be unlinked from their assigned "
                       "fragment spectra."));
  fieldOf(unlinkingSheet_, significanceLevelFieldTag)
      ->setToolTip(tip("Every peptide has a probability assigned that its sequence matched the fragment spectrum only by "
                       "chance. The lower this propability the better. The significance threshold expresses how much "
                       "lower this probability should be as the fraction to the probability of a truly random "
                       "sequence."));
  findByTag(unlinkingSheet_, unlinkAllButtonTag)->setToolTip(tip("The entire search will be unlinked from assigned fragment spectra."));
  unlinkingSheet_->setWindowModality(Qt::WindowModal);
  unlinkingSheet_->open();
}

void DatabaseSearchPeptide_Display::unlinkingSheetEnded(int returnCode) {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == unlinkAll) {
    manager->unlinkFromAllChromatograms();
    return;
  }
  if (returnCode != unlinkByThreshold) return;
  const QString score = fieldOf(unlinkingSheet_, scoreThresholdFieldTag)->text();
  const QString significance = fieldOf(unlinkingSheet_, significanceLevelFieldTag)->text();
  if (!score.isEmpty()) manager->unlinkPeptidesWithThresholdOfType(score.toStdString(), "databaseThreshold");
  else if (!significance.isEmpty()) manager->unlinkPeptidesWithThresholdOfType(significance.toStdString(), "significanceLevel");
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
