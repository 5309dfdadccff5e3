/*
 * Builds, colours and arranges the widgets that marker panes share, and converts row selections to
 * and from stored values. Tags tie the functions together: makeLabel and makeButton set one, and
 * the colouring, tool tip and layout functions look widgets up by it and pass over tags they do
 * not find. Nothing is kept here between calls, and the widgets belong to their Qt parents.
 */
#include "tessivane/displays/markers/MarkerPaneParts.h"

#include <algorithm>

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane::MarkerPaneParts {

RestorableTableView* makeTable(QWidget* parent, const QString& name) {
  auto* table = new RestorableTableView(parent);
  table->setObjectName(name);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  table->setMouseTracking(true);  // the hover border of button cells
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionsMovable(true);
  table->horizontalHeader()->setStretchLastSection(true);
  // setItemDelegate does not take ownership, so the delegate's lifetime hangs on the table given
  // to its constructor.
  table->setItemDelegate(new CellDelegate(table));
  return table;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int tag) {
  auto* label = new QLabel(text, parent);
  label->setAutoFillBackground(true);
  label->setContentsMargins(6, 0, 6, 0);
  setTag(*label, tag);
  return label;
}

QAbstractButton* makeButton(DisplayPane& pane, const QString& title, int tag, std::string_view selector) {
  auto* button = new QToolButton(&pane);
  button->setText(title);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);  // the table that had the focus keeps it
  setTag(*button, tag);
  setSentAction(*button, selector);
  // With the pane as context object the connection ends when the pane is destroyed. The selector
  // is a view copied into the lambda, so its characters must outlive the button, as those of a
  // string literal do.
  QObject::connect(button, &QToolButton::clicked, &pane, [&pane, button, selector] { pane.performAction(selector, button); });
  return button;
}

void colourLabels(QWidget& pane, std::initializer_list<int> tags, const QColor& colour) {
  for (int tag : tags)
    if (QWidget* view = findByTag(&pane, tag)) {
      view->setAutoFillBackground(true);
      QPalette palette = view->palette();
      // Both roles are set because labels fill with Window while buttons use Button.
      palette.setColor(QPalette::Window, colour);
      palette.setColor(QPalette::Button, colour);
      view->setPalette(palette);
    }
}

void setInfoToolTip(QWidget& pane, int tag, const QString& text) {
  // The setting is read only during this call, so a changed setting shows after the next one. An
  // empty string removes the tip.
  if (QWidget* view = findByTag(&pane, tag))
    view->setToolTip(UserDefaults::standard().boolForKey(displayInfoMessagesKey) ? text : QString());
}

int layOutTitleBodyAndBar(QWidget& pane, QWidget& title, QWidget& body, QWidget& bar,
                          std::initializer_list<int> buttonTags) {
  title.setGeometry(0, 0, pane.width(), titleHeight);
  // A pane 200 high gives a body of 200 - 22 - 24 = 154 and a bar at 176. At height 30 the body
  // shrinks to 0 and the bar stays at 22, below the title, running past the pane's lower edge.
  body.setGeometry(0, titleHeight, pane.width(), std::max(pane.height() - titleHeight - barHeight, 0));
  const int barTop = std::max(pane.height() - barHeight, titleHeight);
  bar.setGeometry(0, barTop, pane.width(), barHeight);
  int x = 2;
  for (int tag : buttonTags)
    if (QWidget* button = findByTag(&pane, tag)) {
      // Buttons are 22 square and 24 apart: two found ones sit at x 2 and 26, and 50 is returned.
      // A missing tag leaves no gap. raise() keeps a button above the bar it overlaps.
      button->setGeometry(x, barTop + 1, barHeight - 2, barHeight - 2);
      button->raise();
      x += barHeight;
    }
  return x;
}

Value encodeRows(const std::set<std::size_t>& rows) {
  Value::Array indexes;
  for (std::size_t row : rows) indexes.emplace_back(static_cast<std::int64_t>(row));
  return Value(std::move(indexes));
}

std::set<std::size_t> decodeRows(const Value::Dictionary& state, std::string_view key, std::size_t rowCount) {
  const auto entry = state.find(std::string(key));
  if (entry == state.end() || entry->second.arrayValue() == nullptr) return {};
  std::vector<std::int64_t> stored;
  // Entries that are not integers are dropped. The rest stay signed until rowsWithin compares them
  // with the row count.
  for (const Value& row : *entry->second.arrayValue())
    if (const std::optional<std::int64_t> index = row.integerValue()) stored.push_back(*index);
  return MarkerGroupPaneRules::rowsWithin(stored, rowCount);
}

}  // namespace tessivane::MarkerPaneParts
