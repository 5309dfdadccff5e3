/*
 * Builds the dialog as one form, with a tagged line edit for each m/z value and a button row that
 * ends the dialog as accepted or rejected.
 */
#include "tessivane/displays/chromatogram/ChromatogramSheetStandIn.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"

namespace tessivane {

// Fields and buttons are children of the sheet and go with it; the sheet goes with parent, or is
// the caller's to delete when parent is null.
QDialog* makeChromatogramSheetStandIn(QWidget* parent) {
  auto* sheet = new QDialog(parent);
  sheet->setObjectName(QStringLiteral("chromatogramDialog"));
  sheet->setWindowTitle(QStringLiteral("Chromatogram"));
  auto* form = new QFormLayout(sheet);
  const std::pair<int, const char*> fields[] = {{ChromSpectrum_Display::lowerMzFieldTag, "From m/z:"},
                                                {ChromSpectrum_Display::upperMzFieldTag, "To m/z:"},
                                                {ChromSpectrum_Display::peakMzFieldTag, "Peak maximum at m/z:"}};
  for (const auto& [tag, label] : fields) {
    auto* field = new QLineEdit(sheet);
    // No object name is set on the fields, so this dynamic property is what tells them apart.
    field->setProperty("tag", tag);
    form->addRow(QString::fromUtf8(label), field);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, sheet);
  QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
  form->addRow(buttons);
  return sheet;
}

}  // namespace tessivane
