/*
 * Builds the chromatogram, spectrum and zoom sheets, queues them on a window and remembers the
 * text typed into their fields. begin is the way in: it builds a new dialog, fills its fields from
 * the kept texts, sets the tool tips and hands the dialog to the window's SheetQueue. When the
 * sheet ends, the completion gets the pressed button's code and the dialog, still alive, to read
 * the fields from. The texts live in the one shared object under sheet and tag, so they outlast
 * each dialog and are common to the windows that use it.
 */
#include "tessivane/displays/spectrum/SharedSheets.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <initializer_list>
#include <vector>

#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

using Sheet = SharedSheets::Sheet;

QLineEdit* taggedField(QWidget& parent, int tag, const char* placeholder) {
  auto* field = new QLineEdit(&parent);
  setTag(*field, tag);
  field->setPlaceholderText(QString::fromUtf8(placeholder));
  field->setMinimumWidth(110);
  return field;
}

// A button that ends its sheet with code.
QPushButton* endingButton(QDialog& sheet, int tag, const char* title, int code) {
  auto* button = new QPushButton(QString::fromUtf8(title), &sheet);
  setTag(*button, tag);
  // Auto-default is off so that Return goes to the one button a builder marks as default,
  // whichever button has the focus.
  button->setAutoDefault(false);
  // The code passed to done() is what the completion later receives, which is how it tells the
  // buttons of a sheet apart.
  QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, code] { sheet.done(code); });
  return button;
}

// The row has no parent yet; its widgets belong to the sheet from the start, and the layout is
// taken over when the caller adds it to a form or layout.
QHBoxLayout* rangeRow(QWidget& sheet, int fromTag, int toTag, const char* from, const char* to) {
  auto* row = new QHBoxLayout;
  row->addWidget(taggedField(sheet, fromTag, from));
  row->addWidget(new QLabel(QStringLiteral("to"), &sheet));
  row->addWidget(taggedField(sheet, toTag, to));
  return row;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the buttons to the right edge
  // in the order given.
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

// The range and the single peak are alternatives, but nothing here checks which one is filled in:
// OK ends the sheet with the same code for both, and the completion has to decide from the field
// texts.
void buildChromatogramSheet(QDialog& sheet) {
  sheet.setWindowTitle(QStringLiteral("Chromatogram"));
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(new QLabel(QStringLiteral("Extracted ion chromatogram of an m/z range or of the peak at an m/z:"), &sheet));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("m/z range:"),
               rangeRow(sheet, SharedSheets::lowerMzTag, SharedSheets::upperMzTag, "lower m/z", "upper m/z"));
  form->addRow(QStringLiteral("or the peak at m/z:"), taggedField(sheet, SharedSheets::peakMzTag, "m/z"));
  layout->addLayout(form);
  // The button is made ahead of the row because it must be marked as default, though it is placed
  // last.
  QPushButton* execute = endingButton(sheet, SharedSheets::executeChromatogramTag, "OK", SharedSheets::executeCode);
  execute->setDefault(true);
  layout->addLayout(buttonRow(
      {endingButton(sheet, SharedSheets::basePeakTag, "Base Peak", SharedSheets::basePeakCode),
       endingButton(sheet, SharedSheets::totalIonTag, "Total Ion", SharedSheets::totalIonCode),
       endingButton(sheet, SharedSheets::cancelChromatogramTag, "Cancel", SharedSheets::cancelCode), execute}));
}

void buildSpectrumSheet(QDialog& sheet) {
  sheet.setWindowTitle(QStringLiteral("Spectrum"));
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(new QLabel(QStringLiteral("Spectrum summed over a time range (min):"), &sheet));
  layout->addLayout(rangeRow(sheet, SharedSheets::startTimeTag, SharedSheets::endTimeTag, "start", "end"));
  QPushButton* execute = endingButton(sheet, SharedSheets::executeSpectrumTag, "OK", SharedSheets::executeCode);
  execute->setDefault(true);
  layout->addLayout(
      buttonRow({endingButton(sheet, SharedSheets::cancelSpectrumTag, "Cancel", SharedSheets::cancelCode), execute}));
}

void buildZoomSheet(QDialog& sheet) {
  sheet.setWindowTitle(QStringLiteral("Zoom"));
  auto* layout = new QVBoxLayout(&sheet);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("x range:"), rangeRow(sheet, SharedSheets::fromXTag, SharedSheets::toXTag, "from", "to"));
  form->addRow(QStringLiteral("y range:"), rangeRow(sheet, SharedSheets::fromYTag, SharedSheets::toYTag, "from", "to"));
  layout->addLayout(form);
  QPushButton* execute = endingButton(sheet, SharedSheets::executeZoomTag, "OK", SharedSheets::executeCode);
  execute->setDefault(true);
  layout->addLayout(buttonRow({endingButton(sheet, SharedSheets::cancelZoomTag, "Cancel", SharedSheets::cancelCode), execute}));
}

// Lists the text fields whose contents are kept between sheets. A field added to a builder needs
// its tag here too, or it starts empty each time.
std::vector<int> fieldTags(Sheet sheet) {
  switch (sheet) {
    case Sheet::chromatogram:
      return {SharedSheets::lowerMzTag, SharedSheets::upperMzTag, SharedSheets::peakMzTag};
    case Sheet::spectrum:
      return {SharedSheets::startTimeTag, SharedSheets::endTimeTag};
    case Sheet::zoom:
      return {SharedSheets::fromXTag, SharedSheets::toXTag, SharedSheets::fromYTag, SharedSheets::toYTag};
  }
  return {};
}

// Pairs a control's tag with its tip; the text points at a string literal, so it needs no owner.
struct ToolTip {
  int tag;
  const char* text;
};

// The form changes only the wording on the chromatogram sheet; the other two sheets ignore it. The
// numbers are control tags and must follow the tags the builders set, since a tip is matched to
// its control by number alone.
std::vector<ToolTip> toolTips(Sheet sheet, SharedSheets::ChromatogramForm form) {
  using Form = SharedSheets::ChromatogramForm;
  switch (sheet) {
    case Sheet::chromatogram:
      // The map form gives no tip for tag 7, while the other two forms do.
      if (form == Form::map)
        return {{1, "Mass range to add"},
                {2, "Mass range to add"},
                {3, "Display base peak chromatogram"},
                {4, "Display total ion chromatogram"}};
      if (form == Form::fragment)
        return {{1, "Mass range to add for the fragment chromatogram"},
                {2, "Mass range to add for the fragment chromatogram"},
                {3, "Display base peak fragment chromatogram"},
                {4, "Display total ion fragment chromatogram"},
                {7, "m/z value for the fragment ion chromatogram"}};
      return {{1, "Mass range to add for the chromatogram"},
              {2, "Mass range to add for the chromatogram"},
              {3, "Display base peak chromatogram"},
              {4, "Display total ion chromatogram"},
              {7, "m/z value for the ion chromatogram"}};
    case Sheet::spectrum:
      return {{1, "Time range to add"}, {2, "Time range to add"}};
    case Sheet::zoom:
      return {{3, "x range to zoom"}, {4, "x range to zoom"}, {5, "y range to zoom"}, {6, "y range to zoom"}};
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return {};
}

}  // namespace

// Made on the first call and kept until the program ends, which is what lets the field connections
// capture this.
SharedSheets& SharedSheets::shared() {
  static SharedSheets sheets;
  return sheets;
}

QDialog* SharedSheets::build(Sheet sheet) {
  // A new dialog without a parent for each request; begin passes it on to the queue, which deletes
  // it after use.
  auto* dialog = new QDialog;
  dialog->setObjectName(sheet == Sheet::chromatogram ? QStringLiteral("ChromatogramSheet")
                        : sheet == Sheet::spectrum   ? QStringLiteral("SpectrumSheet")
                                                     : QStringLiteral("ZoomSheet"));
  if (sheet == Sheet::chromatogram) buildChromatogramSheet(*dialog);
  if (sheet == Sheet::spectrum) buildSpectrumSheet(*dialog);
  if (sheet == Sheet::zoom) buildZoomSheet(*dialog);
  return dialog;
}

void SharedSheets::keepFieldTexts(QDialog& dialog, Sheet sheet) {
  for (int tag : fieldTags(sheet)) {
    auto* field = qobject_cast<QLineEdit*>(findByTag(&dialog, tag));
    // A listed tag without a line edit in the dialog is passed over, so the remaining fields are
    // still filled and connected.
    if (field == nullptr) continue;
    // The text is set before the connection is made, so filling the field does not write back to
    // texts_.
    field->setText(fieldText(sheet, tag));
    // Each change is stored at once, not on OK, so text typed into a sheet that is then cancelled
    // also returns next time. With the field as context, the connection ends when the field is
    // destroyed.
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [this, sheet, tag](const QString& text) { texts_[{sheet, tag}] = text; });
  }
}

QDialog* SharedSheets::begin(Sheet sheet, QWidget* window, bool showsToolTips, Completion completion,
                             ChromatogramForm form) {
  QDialog* dialog = build(sheet);
  keepFieldTexts(*dialog, sheet);
  for (const ToolTip& tip : toolTips(sheet, form))
    if (QWidget* control = findByTag(dialog, tip.tag))
      control->setToolTip(showsToolTips ? QString::fromUtf8(tip.text) : QString());
  dialog->setWindowOpacity(sheetOpacity);
  // begin only queues the sheet and returns; the result arrives later through the completion. The
  // returned pointer is therefore good only until the queue deletes the dialog.
  SheetQueue::forWindow(window).enqueue(
      dialog, [asked = QPointer<QDialog>(dialog), completion = std::move(completion)](int returnCode) {
        // The queue deletes the dialog only later: it is there to be read.
        if (completion && asked != nullptr) completion(returnCode, *asked);
      });
  return dialog;
}

QString SharedSheets::fieldText(Sheet sheet, int tag) const {
  // Looked up with find rather than operator[], which would add an entry and could not be used in
  // a const method. A field never changed so far gives an empty string.
  const auto found = texts_.find({sheet, tag});
  return found != texts_.end() ? found->second : QString();
}

}  // namespace tessivane
