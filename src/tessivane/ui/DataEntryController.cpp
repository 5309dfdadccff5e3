/*
 * Asks for one number in a dialog that serves for a single showing. The caller sets the number and
 * then opens the dialog as a queued sheet or as its own window. Both buttons end in done, whose
 * response tells the caller whether to read dataAsNumber.
 */
#include "tessivane/ui/DataEntryController.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "tessivane/ui/SheetQueue.h"

namespace tessivane {

DataEntryController::DataEntryController(const std::string& nibName, QWidget* parent)
    : QDialog(parent), field_(new QLineEdit(this)) {
  setObjectName(QString::fromStdString(nibName));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(field_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* okButton = buttons->addButton(QDialogButtonBox::Ok);
  QPushButton* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  layout->addWidget(buttons);
  setNumber(std::nullopt);
}

void DataEntryController::setNumber(std::optional<double> number) {
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
  field_->setText(number ? QString::number(*number, 'g', 15) : QString());
}

std::optional<double> DataEntryController::dataAsNumber() const {
  // The first number was the caller's, shown only; setText clears the flag the user's edits set.
  if (!field_->isModified()) return std::nullopt;
  bool parsed = false;
  const double number = field_->text().trimmed().toDouble(&parsed);
  // Parsing accepts words such as "inf" and "nan", so success alone doesn't prove a usable number.
  if (!parsed || !std::isfinite(number)) return std::nullopt;
  return number;
}

void DataEntryController::setFieldToolTip(const QString& toolTip) {
  field_->setToolTip(toolTip);
}

void DataEntryController::beginSheetModalForWindow(QWidget* window, Completion completion) {
  SheetQueue::forWindow(window).enqueue(this, std::move(completion));
}

// Call it once per controller, as each call adds another connection that would run the handler
// again.
void DataEntryController::showWindow() {
  connect(this, &QDialog::finished, this, [this](int response) {
    if (completion_) completion_(response);
    // Deletion waits for the event loop, so the handler can still read the entry and the signal
    // finishes on a live object.
    deleteLater();
  });
  show();
  raise();
  activateWindow();
}

void DataEntryController::ok() {
  // The field's editing ends first: what was typed is what counts.
  if (field_->hasFocus()) field_->clearFocus();
  done(okResponse);
}

// reject leads here too, so Escape gives cancelResponse instead of QDialog's usual 0.
void DataEntryController::cancel() {
  done(cancelResponse);
}

}  // namespace tessivane
