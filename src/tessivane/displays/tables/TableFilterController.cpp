// TableFilterController - the filter sheet of a restorable table.
#include "tessivane/displays/tables/TableFilterController.h"

#include <cmath>

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "tessivane/displays/tables/rules/TableFilter.h"

namespace tessivane {

namespace {

// Asks for one column and either a text or a pair of bounds, then turns the answer into a filter
// on the rows. Choosing an entry shows the input group that fits its column; the Filter button
// checks the bounds before it ends the sheet, and Cancel ends it at once. Ending the sheet filters
// nothing by itself: filterTable reads the same widgets afterwards and passes the chooser's index
// with the criteria to applyTableFilter, so the dialog must still exist at that point.
constexpr const char* tagProperty = "tag";
constexpr const char* refusedProperty = "refused";

// Case folded; without diacritics when asked (decomposed, the combining marks dropped).
std::string folded(std::string_view text, bool withoutDiacritics) {
  QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (withoutDiacritics) {
    QString plain;
    // Form D splits "é" into "e" and a combining accent of category Mark_NonSpacing; leaving the
    // accent out makes "é" and "e" compare equal.
    for (QChar character : value.normalized(QString::NormalizationForm_D))
      if (character.category() != QChar::Mark_NonSpacing) plain.append(character);
    value = plain;
  }
  return value.toCaseFolded().toStdString();
}

// A threshold: empty is none; a finite number in the user's locale or with a full stop.
std::optional<std::optional<double>> thresholdOf(const QLineEdit& field) {
  const QString text = field.text().trimmed();
  // Two levels of optional keep two answers apart: here the outer one is filled and the inner one
  // empty, meaning no bound, while std::nullopt further down means the text was refused.
  if (text.isEmpty()) return std::optional<double>();
  bool read = false;
  // The user's locale goes first and wins where both could read the text: with a decimal comma and
  // a grouping full stop, "1.234" is 1234. Only a text that locale rejects, such as "1234.56"
  // there, is read again with a full stop as the decimal mark.
  double value = QLocale().toDouble(text, &read);
  if (!read) value = QLocale::c().toDouble(text, &read);
  // Texts such as "inf" or "nan" can be read as doubles, so a successful reading alone is not
  // enough for a bound.
  if (!read || !std::isfinite(value)) return std::nullopt;
  return std::optional<double>(value);
}

QLineEdit* taggedField(QWidget* parent, int tag) {
  auto* field = new QLineEdit(parent);
  field->setProperty(tagProperty, tag);
  return field;
}

}  // namespace

TableFilterController::TableFilterController(FilterableColumns columns, QWidget* parent)
    : QDialog(parent), columns_(std::move(columns)) {
  setWindowTitle(QStringLiteral("Filter Table"));
  auto* stack = new QVBoxLayout(this);
  auto* chooserRow = new QHBoxLayout();
  chooserRow->addWidget(new QLabel(QStringLiteral("Column:"), this));
  chooser_ = new QComboBox(this);
  chooser_->addItem(QString::fromStdString(columns_.headTitle));
  // Entry k of the chooser is columns[k - 1], with the head entry at 0; columnChosen and
  // applyTableFilter both count on this order.
  for (const ColumnDescription& column : columns_.columns) chooser_->addItem(QString::fromStdString(column.tableHeader));
  chooserRow->addWidget(chooser_, 1);
  stack->addLayout(chooserRow);

  textGroup_ = new QWidget(this);
  auto* textForm = new QFormLayout(textGroup_);
  text_ = taggedField(textGroup_, 1);
  textForm->addRow(QStringLiteral("Contains:"), text_);
  numberGroup_ = new QWidget(this);
  auto* numberForm = new QFormLayout(numberGroup_);
  lower_ = taggedField(numberGroup_, 1);
  upper_ = taggedField(numberGroup_, 2);
  numberForm->addRow(QStringLiteral("Above:"), lower_);
  numberForm->addRow(QStringLiteral("Below:"), upper_);
  stack->addWidget(textGroup_);
  stack->addWidget(numberGroup_);
  textGroup_->hide();
  numberGroup_->hide();

  auto* replies = new QHBoxLayout();
  replies->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* filter = new QPushButton(QStringLiteral("Filter"), this);
  filter->setDefault(true);
  replies->addWidget(cancel);
  replies->addWidget(filter);
  stack->addLayout(replies);

  // Connected only now because adding the first entry already moves the current index to 0, and
  // columnChosen uses groups and fields that did not exist then.
  connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int index) { columnChosen(index); });
  connect(filter, &QPushButton::clicked, this, [this] { startFilteringTable(); });
  connect(cancel, &QPushButton::clicked, this, [this] { cancelFiltering(); });
}

void TableFilterController::columnChosen(int index) {
  // The index is -1 when nothing is selected and 0 for the head entry; both leave column false,
  // which hides both groups and keeps the lookup below from running.
  const bool column = index > 0 && static_cast<std::size_t>(index) <= columns_.columns.size();
  const bool isNumber = column && columns_.columns[static_cast<std::size_t>(index - 1)].isNumber;
  textGroup_->setVisible(column && !isNumber);
  numberGroup_->setVisible(column && isNumber);
  if (column) (isNumber ? lower_ : text_)->setFocus(Qt::OtherFocusReason);
  adjustSize();
}

std::optional<TableFilterCriteria> TableFilterController::criteria() const {
  const auto lower = thresholdOf(*lower_);
  const auto upper = thresholdOf(*upper_);
  if (!lower || !upper) return std::nullopt;
  return TableFilterCriteria{.text = text_->text().toStdString(), .lower = *lower, .upper = *upper};
}

void TableFilterController::startFilteringTable() {
  bool refused = false;
  // Both fields are visited before any decision, so two bad bounds are both marked, and a field
  // that reads properly again loses its earlier mark.
  for (QLineEdit* field : {lower_, upper_}) {
    const bool bad = !thresholdOf(*field).has_value();
    field->setProperty(refusedProperty, bad);
    field->setStyleSheet(bad ? QStringLiteral("QLineEdit { border: 2px solid #d0342c; }") : QString());
    refused = refused || bad;
  }
  if (refused && numberGroup_->isVisible()) return;
  done(resultFilter);
}

void TableFilterController::cancelFiltering() { done(resultCancel); }

void TableFilterController::filterTable() const {
  const std::optional<TableFilterCriteria> entered = criteria();
  if (!entered) return;
  // With these, "muller" finds "Müller" in a column read by key, but not in a computed column.
  const TextFoldings foldings{
      .keyColumns = [](std::string_view text) { return folded(text, true); },
      .computedColumns = [](std::string_view text) { return folded(text, false); },
  };
  applyTableFilter(columns_, static_cast<std::size_t>(std::max(chooser_->currentIndex(), 0)), *entered, foldings);
}

void TableFilterController::removeFilter() const {
  // The handle may be null and its function may be unset; calling an empty std::function would
  // throw.
  if (columns_.arrayController != nullptr && columns_.arrayController->clearFilterPredicate)
    columns_.arrayController->clearFilterPredicate();
}

}  // namespace tessivane
