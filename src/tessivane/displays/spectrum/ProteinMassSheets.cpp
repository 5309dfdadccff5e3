/*
 * Builds the two dialogs that ask for protein masses and reads the numbers typed into them. Each
 * make function puts together a new dialog from tagged mass fields and buttons, and returns it
 * without running it. A button ends its dialog with a code, after which fieldNumber can fetch a
 * field's value by its tag. Tags are unique only within one sheet, so a tag has to be used with
 * the sheet it belongs to.
 */
#include "tessivane/displays/spectrum/ProteinMassSheets.h"

#include <QtGui/QDoubleValidator>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <limits>

#include "platform/text/LocaleNumberSymbols.h"
#include "tessivane/displays/spectrum/rules/SheetFieldRules.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane::ProteinMassSheets {

namespace {

QLineEdit* massField(QDialog& sheet, int tag, double lowest, const char* toolTip, bool showsToolTips) {
  auto* field = new QLineEdit(&sheet);
  setTag(*field, tag);
  field->setMinimumWidth(120);
  field->setPlaceholderText(QStringLiteral("Da"));
  // The upper bound is the largest float because fieldNumber narrows what it reads to single
  // precision.
  auto* validator = new QDoubleValidator(lowest, std::numeric_limits<float>::max(), 4, field);
  validator->setNotation(QDoubleValidator::StandardNotation);
  field->setValidator(validator);
  if (showsToolTips) field->setToolTip(QString::fromUtf8(toolTip));
  return field;
}

QPushButton* endingButton(QDialog& sheet, int tag, const char* title, int code) {
  auto* button = new QPushButton(QString::fromUtf8(title), &sheet);
  setTag(*button, tag);
  // Without auto-default, Return typed in a mass field does not press this button.
  button->setAutoDefault(false);
  // The codes 0 and 1 equal QDialog's Rejected and Accepted, so leaving the sheet with Escape
  // reports the same as Cancel. The sheet is also the connection's context, which keeps the
  // captured reference from outliving it.
  QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, code] { sheet.done(code); });
  return button;
}

QHBoxLayout* buttonRow(QPushButton* first, QPushButton* second) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(first);
  row->addWidget(second);
  return row;
}

QDialog* newSheet(const char* objectName, const char* title) {
  // The dialog has no parent, so no other widget deletes it: whoever takes it from the make
  // functions has to see to that.
  auto* sheet = new QDialog;
  sheet->setObjectName(QString::fromUtf8(objectName));
  sheet->setWindowTitle(QString::fromUtf8(title));
  sheet->setWindowOpacity(sheetOpacity);
  return sheet;
}

}  // namespace

QDialog* makeProteinMassSheet(bool showsToolTips) {
  QDialog* sheet = newSheet("ProteinMassSheet", "Project Protein Mass");
  auto* layout = new QVBoxLayout(sheet);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Protein mass:"), massField(*sheet, massTag, 0.0, "Protein mass to project", showsToolTips));
  layout->addLayout(form);
  layout->addLayout(buttonRow(endingButton(*sheet, cancelMassTag, "Cancel", cancelCode),
                              endingButton(*sheet, okMassTag, "OK", executeCode)));
  return sheet;
}

QDialog* makeReconstructionSheet(double lowestMass, bool showsToolTips) {
  QDialog* sheet = newSheet("ProteinMassReconstructionSheet", "Protein Spectrum");
  // Narrowed to match what fieldNumber returns: 10000.1 becomes 10000.099609375, is shown with
  // four decimals as 10000.0996, and that text narrows to the same float again.
  const auto lowest = static_cast<double>(static_cast<float>(lowestMass));
  auto* layout = new QVBoxLayout(sheet);
  layout->addWidget(new QLabel(QStringLiteral("Mass range of the protein spectrum:"), sheet));
  auto* form = new QFormLayout;
  QLineEdit* lower = massField(*sheet, lowerMassTag, lowest, "Mass range for reconstruction", showsToolTips);
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  lower->setText(locale.toString(lowest, 'f', 4));
  form->addRow(QStringLiteral("from:"), lower);
  form->addRow(QStringLiteral("to:"), massField(*sheet, upperMassTag, lowest, "Mass range for reconstruction", showsToolTips));
  layout->addLayout(form);
  layout->addLayout(buttonRow(endingButton(*sheet, cancelRangeTag, "Cancel", cancelCode),
                              endingButton(*sheet, okRangeTag, "OK", executeCode)));
  return sheet;
}

std::optional<double> fieldNumber(const QDialog& sheet, int tag) {
  // The cast also rejects a control that is no field: tag 2 is the upper mass on the range sheet
  // but the OK button on the typed mass sheet, where the result is none. The const_cast is needed
  // to call findByTag; nothing is changed through it.
  const auto* field = qobject_cast<const QLineEdit*>(findByTag(const_cast<QDialog*>(&sheet), tag));
  if (field == nullptr) return std::nullopt;
  QString text = field->text();
  // Group separators go before parsing, so with English settings "12,345.5" is read as 12345.5.
  text.remove(QLocale().groupSeparator());
  const SheetFieldRules::FieldValue value = SheetFieldRules::readField(text.toStdString(), userDecimalSeparator());
  if (!value.number) return std::nullopt;
  return static_cast<double>(static_cast<float>(value.value));
}

}  // namespace tessivane::ProteinMassSheets
