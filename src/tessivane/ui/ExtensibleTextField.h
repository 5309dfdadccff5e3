// ExtensibleTextField - a small label of a pane that opens like a disclosure triangle: closed it
// shows "▸" and a short text, open "▾" and a long text, and every click switches between the two
// (ExtensibleText decides). Blue text on the text background in the label font, the pointing
// hand over it, and a tool tip that says so while the user wants tool tips. Its state archives as
// an ExtensibleText. Main thread.
#pragma once

#include <QtWidgets/QLabel>

#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {

class UserDefaults;

class ExtensibleTextField final : public QLabel {
public:
  static constexpr int labelFontPixelSize = 10;
  static constexpr const char* toolTipText = "Mouse click toggles the text between expanded and contracted mode.";

  explicit ExtensibleTextField(QWidget* parent = nullptr);
  // A field with the texts of an archive.
  ExtensibleTextField(const ExtensibleText& texts, QWidget* parent = nullptr);

  QString shortString() const { return QString::fromStdString(texts_.shortString()); }
  QString longString() const { return QString::fromStdString(texts_.longString()); }
  // Keeps the short text ("Info" when empty) and shows the field closed.
  void setShortString(const QString& text);
  // Keeps the long text; the display changes with the next toggle.
  void setLongString(const QString& text);
  const ExtensibleText& texts() const { return texts_; }

  // Switches between the closed and the open display.
  void toggleStringValue();
  // The tool tip while "displayInfoMessages" is set in defaults, else none.
  void resetToolTipRects(const UserDefaults& defaults);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  void applyLook();

  ExtensibleText texts_;
};

}  // namespace tessivane
