// TintedMenuStyle - draws the items of one menu whose action carries a QColor as its data with that
// colour as the text colour (a chooser of curves whose entries wear their curve's colour); every
// other item is drawn as the menu's own style draws it. Made with the menu as parent, which it
// then draws.
#pragma once

#include <QtWidgets/QProxyStyle>

class QMenu;

namespace tessivane {

class TintedMenuStyle : public QProxyStyle {
public:
  // Gives menu this style, owned by the menu.
  static void applyTo(QMenu& menu);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

private:
  explicit TintedMenuStyle(QMenu& menu);
};

}  // namespace tessivane
