/*
 * Builds a dialog with four number fields and applies the entered numbers to a marker group. The
 * table massChangeFields drives the building, reading, writing and tool tips alike, and each field
 * is found again by its tag. A button only ends the dialog with a return code; modifyMassesBlock
 * takes that code afterwards, reads the fields and shifts the masses. The dialog can go before
 * this object does, so window_ is a guarded pointer that then turns null.
 */
#include "tessivane/windows/panels/MolecularMarkerMassChangeController.h"

#include <QtCore/QLocale>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

struct FieldDescription {
  MolecularMarkerMassChangeController::Tag tag;
  const char* label;
  const char* name;
  const char* toolTip;
};

// The order of the rows is binding: changes() and setChanges() pair row i with entry i of their
// own arrays, so a row moved here alone would send its number to the wrong member.
constexpr FieldDescription massChangeFields[] = {
    {MolecularMarkerMassChangeController::markerRelativeTag, "Marker m/z change (ppm):", "relative marker m/z change",
     "Relative marker m/z change in parts per million. A non-zero value overwrites the absolute change."},
    {MolecularMarkerMassChangeController::markerAbsoluteTag, "Marker m/z change (mDa):", "absolute marker m/z change",
     "Absolute marker m/z change in milli Dalton. Overwritten by a non-zero relative change."},
    {MolecularMarkerMassChangeController::fragmentRelativeTag, "Fragment m/z change (ppm):",
     "relative fragment m/z change",
     "Relative fragment m/z change in parts per million. A non-zero value overwrites the absolute change."},
    {MolecularMarkerMassChangeController::fragmentAbsoluteTag, "Fragment m/z change (mDa):",
     "absolute fragment m/z change",
     "Absolute fragment m/z change in milli Dalton. Overwritten by a non-zero relative change."},
};

// The field's number: an empty field is 0; numbers are read in the C locale.
Expected<double> numberOfField(const QLineEdit& field, const char* name) {
  // Trimmed first, so a field with nothing but spaces counts as empty and reads as 0.
  const QString text = field.text().trimmed();
  if (text.isEmpty()) return 0.0;
  bool isNumber = false;
  // The C locale has the point as decimal sign whatever the system's settings, so "2.5" reads as
  // 2.5 everywhere and fits the text that setChanges writes.
  const double value = QLocale::c().toDouble(text, &isNumber);
  if (isNumber) return value;
  return unexpected(Error(std::string(tessivaneErrorDomain), unusableMarkerMassChangeErrorCode,
                          fmt::format("Error when changing the masses of the markers. The {} \"{}\" is no number.",
                                      name, text.toStdString())));
}

}  // namespace

MolecularMarkerMassChangeController::MolecularMarkerMassChangeController(MolecularMarkerGroup* group,
                                                                         std::function<bool()> showsToolTips)
    : markerGroup_(group),
      showsToolTips_(std::move(showsToolTips)),
      connections_(std::make_unique<QObject>()),
      window_(new QDialog) {
  window_->setObjectName(QString::fromLatin1(nibName.data(), qsizetype(nibName.size())));
  window_->setWindowTitle("Change Marker Masses");
  // Has to come before the next two calls, which look the fields up by tag and skip those they
  // don't find.
  buildControls();
  setChanges({});
  resetToolTips();
}

MolecularMarkerMassChangeController::~MolecularMarkerMassChangeController() {
  // Goes first: it is the context object of the button connections, so deleting it cuts the
  // lambdas that capture this before the dialog is ended.
  connections_.reset();
  if (window_ == nullptr) return;
  // A sheet on screen is ended with the abort code and left for the sheet queue to delete; a
  // dialog that is not visible is deleted here.
  if (window_->isVisible())
    window_->done(abortReturnCode);
  else
    delete window_.data();
}

QDialog* MolecularMarkerMassChangeController::window() const { return window_.data(); }

MolecularMarkerGroup* MolecularMarkerMassChangeController::markerGroup() const {
  return markerGroup_.as<MolecularMarkerGroup>();
}

void MolecularMarkerMassChangeController::buildControls() {
  QDialog& sheet = *window_;
  auto* layout = new QVBoxLayout(&sheet);
  auto* form = new QFormLayout;
  for (const FieldDescription& description : massChangeFields) {
    auto* field = new QLineEdit(&sheet);
    // The tag is the key by which field() finds this line edit later.
    setTag(*field, description.tag);
    field->setAlignment(Qt::AlignRight);
    form->addRow(description.label, field);
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("Cancel", &sheet);
  auto* change = new QPushButton("Change", &sheet);
  cancel->setObjectName("abort");
  change->setObjectName("executeReplacement");
  // Return in the dialog presses Change.
  change->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(change);
  layout->addLayout(buttons);
  QObject::connect(change, &QPushButton::clicked, connections_.get(), [this] { executeReplacement(); });
  QObject::connect(cancel, &QPushButton::clicked, connections_.get(), [this] { abort(); });
}

// Gives nullptr when the dialog is gone or holds no line edit with this tag, so callers test the
// result.
QLineEdit* MolecularMarkerMassChangeController::field(Tag tag) const {
  return window_ != nullptr ? qobject_cast<QLineEdit*>(findByTag(window_, tag)) : nullptr;
}

Expected<MarkerMassChanges> MolecularMarkerMassChangeController::changes() const {
  MarkerMassChanges changes;
  // Pointers to the members in the row order of massChangeFields, so that the loop can store the
  // value of row i through entry i.
  double* values[] = {&changes.markerMZRelativeChange, &changes.markerMZAbsoluteChange,
                      &changes.fragmentMZRelativeChange, &changes.fragmentMZAbsoluteChange};
  for (std::size_t i = 0; i < std::size(massChangeFields); ++i) {
    const QLineEdit* shown = field(massChangeFields[i].tag);
    // With the dialog gone no field is found, and the result is a default MarkerMassChanges, not
    // an error.
    if (shown == nullptr) continue;
    Expected<double> value = numberOfField(*shown, massChangeFields[i].name);
    // The first field that is no number ends the reading, so a caller never gets a partly read
    // set.
    if (!value) return unexpected(value.error());
    *values[i] = *value;
  }
  return changes;
}

void MolecularMarkerMassChangeController::setChanges(const MarkerMassChanges& changes) {
  const double values[] = {changes.markerMZRelativeChange, changes.markerMZAbsoluteChange,
                           changes.fragmentMZRelativeChange, changes.fragmentMZAbsoluteChange};
  // Writes up to 12 significant digits: 0.25 shows as 0.25, but a third shows as 0.333333333333
  // and reads back slightly changed.
  for (std::size_t i = 0; i < std::size(massChangeFields); ++i)
    if (QLineEdit* shown = field(massChangeFields[i].tag)) shown->setText(QLocale::c().toString(values[i], 'g', 12));
}

void MolecularMarkerMassChangeController::resetToolTips() {
  // Without a callable the tool tips count as switched off.
  const bool shows = showsToolTips_ && showsToolTips_();
  for (const FieldDescription& description : massChangeFields)
    if (QLineEdit* shown = field(description.tag)) shown->setToolTip(shows ? description.toolTip : QString());
}

void MolecularMarkerMassChangeController::beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion) {
  // With the dialog gone, completion is dropped without being called.
  if (window_ == nullptr) return;
  SheetQueue::forWindow(window).enqueue(window_, std::move(completion));
}

// The numbers are not checked here: the sheet ends either way, and a bad entry comes out later as
// the error of modifyMassesBlock.
void MolecularMarkerMassChangeController::executeReplacement() {
  if (window_ != nullptr) window_->done(executeReturnCode);
}

void MolecularMarkerMassChangeController::abort() {
  if (window_ != nullptr) window_->done(abortReturnCode);
}

void MolecularMarkerMassChangeController::commitEditing() {
  if (window_ == nullptr) return;
  // Taking the focus from the field being edited ends its editing.
  if (QWidget* focused = window_->focusWidget(); focused != nullptr) focused->clearFocus();
}

Expected<void> MolecularMarkerMassChangeController::modifyMassesBlock(int returnCode) {
  // Runs ahead of the test of the code, so editing also ends on a cancel, and ahead of changes(),
  // so the fields are read after their editing has ended.
  commitEditing();
  if (returnCode != executeReturnCode) return {};
  Expected<MarkerMassChanges> entered = changes();
  // All four fields are read before the group is touched, so a bad entry leaves every mass as it
  // was.
  if (!entered) return unexpected(entered.error());
  MolecularMarkerGroup* group = markerGroup();
  // A group that has left its context while the sheet was up counts as success with nothing to
  // change.
  if (group == nullptr) return {};
  return modifyMarkerMasses(*group, *entered);
}

}  // namespace tessivane
