// ColorWell - a button that shows a colour as a swatch and lets the user pick another: a click asks
// the chooser it was given (the colour dialog) and reports the colour picked.
#pragma once

#include <functional>
#include <optional>

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

namespace tessivane {

class ColorWell final : public QPushButton {
public:
  using Chooser = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;

  ColorWell(Chooser chooser, QWidget* parent = nullptr);

  QColor color() const { return color_; }
  // Shows color; reports nothing.
  void setColor(const QColor& color);
  void setPickHandler(std::function<void(const QColor& picked)> handler) { picked_ = std::move(handler); }

  // The colour dialog, with alpha.
  static std::optional<QColor> chooseWithDialog(const QColor& current, QWidget* parent);

private:
  void choose();

  Chooser chooser_;
  QColor color_;
  std::function<void(const QColor&)> picked_;
};

}  // namespace tessivane
