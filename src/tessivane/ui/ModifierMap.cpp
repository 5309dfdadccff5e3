/*
 * Translates between Qt's keyboard modifiers and the logical command, option, control and shift.
 * One process-wide choice decides whether Alt or Meta plays option, and the other key then plays
 * control. The queries and key names read that choice at each call, so setOptionKey affects
 * gestures and displayed texts from then on, but strings already built keep the old names.
 */
#include "tessivane/ui/ModifierMap.h"

#include <QtGui/QGuiApplication>
#include <algorithm>
#include <iterator>
#include <utility>

namespace tessivane {

namespace {
// Alt until the program chooses at start.
OptionKey& chosenOptionKey() {
  static OptionKey key = OptionKey::alt;
  return key;
}

QString keyName(Qt::KeyboardModifier modifier) {
  return modifier == Qt::MetaModifier ? QStringLiteral("Super") : QStringLiteral("Alt");
}
}  // namespace

LogicalModifiers ModifierMap::fromQt(Qt::KeyboardModifiers modifiers) {
  return LogicalModifiers{.command = modifiers.testFlag(Qt::ControlModifier),
                          .option = modifiers.testFlag(qtModifierOfOption()),
                          .control = modifiers.testFlag(qtModifierOfControl()),
                          .shift = modifiers.testFlag(Qt::ShiftModifier)};
}

// Asks the window system for the keys held right now, which can differ from the state recorded
// with the last event Qt delivered.
LogicalModifiers ModifierMap::current() { return fromQt(QGuiApplication::queryKeyboardModifiers()); }

OptionKey ModifierMap::optionKey() { return chosenOptionKey(); }

void ModifierMap::setOptionKey(OptionKey key) { chosenOptionKey() = key; }

Qt::KeyboardModifier ModifierMap::qtModifierOfOption() {
  return optionKey() == OptionKey::super ? Qt::MetaModifier : Qt::AltModifier;
}

// Mirrors qtModifierOfOption, so one physical key never counts as both option and control.
Qt::KeyboardModifier ModifierMap::qtModifierOfControl() {
  return optionKey() == OptionKey::super ? Qt::AltModifier : Qt::MetaModifier;
}

QString ModifierMap::keyNameOfCommand() { return QStringLiteral("Ctrl"); }

QString ModifierMap::keyNameOfOption() { return keyName(qtModifierOfOption()); }

QString ModifierMap::keyNameOfControl() { return keyName(qtModifierOfControl()); }

QString ModifierMap::withKeyNames(const QString& text) {
  const std::pair<QChar, QString> glyphs[] = {{QChar(0x2318), keyNameOfCommand()},
                                              {QChar(0x2325), keyNameOfOption()},
                                              {QChar(0x2303), keyNameOfControl()},
                                              {QChar(0x21e7), QStringLiteral("Shift")}};
  QString named;
  // Each glyph becomes its name plus "+": "⌘⇧K" grows through "Ctrl+" and "Ctrl+Shift+" to
  // "Ctrl+Shift+K". In "⌘ click" the space removes the waiting "+", which gives "Ctrl click".
  for (const QChar character : text) {
    const auto glyph = std::find_if(std::begin(glyphs), std::end(glyphs), [character](const auto& known) { return known.first == character; });
    if (glyph == std::end(glyphs)) {
      // A key's "+" joins it to what it is held with, never to a space.
      if (character == QLatin1Char(' ') && named.endsWith(QLatin1Char('+'))) named.chop(1);
      named += character;
    } else {
      named += glyph->second + QLatin1Char('+');
    }
  }
  // A text that ends in a glyph has nothing to join: "Hold ⇧" becomes "Hold Shift+" and then "Hold
  // Shift".
  if (named.endsWith(QLatin1Char('+'))) named.chop(1);
  return named;
}

}  // namespace tessivane
