/*
 * Builds a dialog, shows it and reads the threshold typed into it. The dialog carries all the
 * state: its controls are found again by tag, so opening and reading need nothing but the dialog.
 * The order is make, open, then thresholdOf once the end callback has given the return code. The
 * parent owns the dialog, and closing only hides it, so its fields can still be read then.
 */
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane::PeptideUnlinkingSheet {
namespace {

// Gives nullptr when no widget has the tag or the one found is no line edit; callers check for it.
QLineEdit* fieldOf(QDialog& sheet, int tag) { return qobject_cast<QLineEdit*>(findByTag(&sheet, tag)); }

QLineEdit* addField(QDialog* sheet, QFormLayout* form, const QString& label, int tag) {
  auto* field = new QLineEdit(sheet);
  setTag(*field, tag);
  field->setMinimumWidth(120);
  form->addRow(label, field);
  return field;
}

void addButton(QDialog* sheet, QHBoxLayout* row, const QString& title, int tag, int returnCode) {
  auto* button = new QPushButton(title, sheet);
  setTag(*button, tag);
  // Buttons in a QDialog are auto-default unless told otherwise, and Return typed in a field would
  // then press one of them.
  button->setAutoDefault(false);
  // done() hides the sheet and emits finished with the code. Escape ends it with
  // QDialog::Rejected, which is 0 and so equals cancelled.
  QObject::connect(button, &QPushButton::clicked, sheet, [sheet, returnCode] { sheet->done(returnCode); });
  row->addWidget(button);
}

}  // namespace

QDialog* make(QWidget& parent, const QString& unlinkAllTitle, std::function<void(int returnCode)> ended) {
  auto* sheet = new QDialog(&parent);
  sheet->setObjectName(QStringLiteral("PeptideIDUnlinkingDialog"));
  sheet->setWindowTitle(QStringLiteral("Unlink Peptides from Fragment Spectra"));
  auto* column = new QVBoxLayout(sheet);
  auto* form = new QFormLayout();
  QLineEdit* score = addField(sheet, form, QStringLiteral("Score threshold:"), scoreThresholdFieldTag);
  QLineEdit* significance = addField(sheet, form, QStringLiteral("Significance level:"), significanceLevelFieldTag);
  column->addLayout(form);
  // At most one threshold holds text: beginning to type in one empties the other.
  QObject::connect(score, &QLineEdit::textEdited, significance, [significance] { significance->clear(); });
  // textEdited comes from typing only, not from clear(), so emptying one field does not in turn
  // empty the one being typed in.
  QObject::connect(significance, &QLineEdit::textEdited, score, [score] { score->clear(); });
  auto* buttons = new QHBoxLayout();
  addButton(sheet, buttons, unlinkAllTitle, unlinkAllButtonTag, all);
  buttons->addStretch(1);
  addButton(sheet, buttons, QStringLiteral("Cancel"), cancelButtonTag, cancelled);
  addButton(sheet, buttons, QStringLiteral("Unlink"), unlinkByThresholdButtonTag, byThreshold);
  column->addLayout(buttons);
  QObject::connect(sheet, &QDialog::finished, sheet, [ended = std::move(ended)](int returnCode) {
    if (ended) ended(returnCode);
  });
  return sheet;
}

// The default is read at each opening, and a null string removes a tip set at an earlier one. The
// call returns at once; the answer comes through the callback given to make.
void open(QDialog& sheet) {
  const bool tips = UserDefaults::standard().boolForKey("displayInfoMessages");
  const auto tip = [tips](const char* text) { return tips ? QString::fromUtf8(text) : QString(); };
  if (QLineEdit* field = fieldOf(sheet, scoreThresholdFieldTag))
    field->setToolTip(tip("Peptides with an identification score up to this value will be unlinked from their assigned "
                          "fragment spectra."));
  if (QLineEdit* field = fieldOf(sheet, significanceLevelFieldTag))
    field->setToolTip(tip("Every peptide has a probability assigned that its sequence matched the fragment spectrum only "
                          "by chance. The lower this propability the better. The significance threshold expresses how "
                          "much lower this probability should be as the fraction to the probability of a truly random "
                          "sequence."));
  if (QWidget* button = findByTag(&sheet, unlinkAllButtonTag))
    button->setToolTip(tip("The entire search will be unlinked from assigned fragment spectra."));
  sheet.setWindowModality(Qt::WindowModal);
  sheet.open();
}

// The score wins if both fields hold text. The text is passed on unparsed: an empty score and
// "0.05" as significance give {"0.05", "significanceLevel"}. The return code plays no part, so a
// cancelled sheet with text in it still yields a threshold; the caller looks at the code first.
std::optional<Threshold> thresholdOf(QDialog& sheet) {
  const QLineEdit* score = fieldOf(sheet, scoreThresholdFieldTag);
  const QLineEdit* significance = fieldOf(sheet, significanceLevelFieldTag);
  if (score != nullptr && !score->text().isEmpty()) return Threshold{score->text().toStdString(), "databaseThreshold"};
  if (significance != nullptr && !significance->text().isEmpty())
    return Threshold{significance->text().toStdString(), "significanceLevel"};
  return std::nullopt;
}

}  // namespace tessivane::PeptideUnlinkingSheet
