// MarkerPaneParts - what the marker fragment group pane and the molecular marker pane share: their
// editable tables, the title and label strips and the add and remove buttons (which send "add:" and
// "cut:" to the pane with themselves as sender), the tables' colours by the pane's activity, the
// tool tips that follow "displayInfoMessages", and the selected rows as kept in the window state.
// Main thread only.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string_view>

#include <QtCore/QString>

#include "platform/core/Value.h"

class QAbstractButton;
class QColor;
class QLabel;
class QWidget;

namespace tessivane {

class DisplayPane;
class RestorableTableView;

namespace MarkerPaneParts {

inline constexpr int titleHeight = 22;
inline constexpr int barHeight = 24;
inline constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";

// A table of rows selected whole whose cells are edited by a double click.
RestorableTableView* makeTable(QWidget* parent, const QString& name);
// A label strip that takes the label colour as background, tagged tag.
QLabel* makeLabel(QWidget* parent, const QString& text, int tag);
// A small button tagged tag that sends selector to pane, the button being the sender.
QAbstractButton* makeButton(DisplayPane& pane, const QString& title, int tag, std::string_view selector);

// The views of tags in pane take colour as background.
void colourLabels(QWidget& pane, std::initializer_list<int> tags, const QColor& colour);
// The view of tag in pane shows text as tool tip while "displayInfoMessages" is on, none otherwise.
void setInfoToolTip(QWidget& pane, int tag, const QString& text);

// Lays the pane out: the title strip on top, body below it and the button bar at the bottom, with
// the buttons of buttonTags side by side from its left. Returns where the bar's free part starts.
int layOutTitleBodyAndBar(QWidget& pane, QWidget& title, QWidget& body, QWidget& bar,
                          std::initializer_list<int> buttonTags);

// The rows as an array of indexes, and back: the rows that exist in a table of rowCount rows (none
// for a value that is no array of indexes).
Value encodeRows(const std::set<std::size_t>& rows);
std::set<std::size_t> decodeRows(const Value::Dictionary& state, std::string_view key, std::size_t rowCount);

}  // namespace MarkerPaneParts
}  // namespace tessivane
