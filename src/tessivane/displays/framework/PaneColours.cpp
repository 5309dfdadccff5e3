/*
 * Looks the pane colours up afresh on each call, two among the named colours and two in the user
 * defaults, and tints tables through their palettes. A table's colour is compared with the active
 * background to choose between the application's own look and the flat colour it was given.
 */
#include "tessivane/displays/framework/PaneColours.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

#include "platform/settings/UserDefaults.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

QColor activeBackgroundColor() { return NamedColors::color(NamedColor::textBackgroundColor); }

QColor inactiveBackgroundColor() { return NamedColors::color(NamedColor::inactivePaneColor); }

QColor activeLabelColor() { return ColorManager(UserDefaults::standard()).activeLabelColor(); }

QColor inactiveLabelColor() { return ColorManager(UserDefaults::standard()).inactiveLabelColor(); }

void colourTable(QAbstractItemView& table, const QColor& color) {
  table.setAlternatingRowColors(color == activeBackgroundColor());
  colourTableBackground(table, color);
}

void colourTableBackground(QAbstractItemView& table, const QColor& color) {
  QPalette palette = table.palette();
  // The Base role alone is replaced in a copy of the table's palette, so its other roles stay as
  // they were. Taking the application's Base again undoes an earlier tint when the pane becomes
  // active.
  palette.setColor(QPalette::Base, color == activeBackgroundColor() ? QApplication::palette().color(QPalette::Base) : color);
  table.setPalette(palette);
}

}  // namespace tessivane
