#include "tessivane/ui/ModifierMap.h"

#include <QtGui/QGuiApplication>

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

LogicalModifiers ModifierMap::current() { return fromQt(QGuiApplication::queryKeyboardModifiers()); }

OptionKey ModifierMap::optionKey() { return chosenOptionKey(); }

void ModifierMap::setOptionKey(OptionKey key) { chosenOptionKey() = key; }

Qt::KeyboardModifier ModifierMap::qtModifierOfOption() {
  return optionKey() == OptionKey::super ? Qt::MetaModifier : Qt::AltModifier;
}

Qt::KeyboardModifier ModifierMap::qtModifierOfControl() {
  return optionKey() == OptionKey::super ? Qt::AltModifier : Qt::MetaModifier;
}

QString ModifierMap::keyNameOfCommand() { return QStringLiteral("Ctrl"); }

QString ModifierMap::keyNameOfOption() { return keyName(qtModifierOfOption()); }

QString ModifierMap::keyNameOfControl() { return keyName(qtModifierOfControl()); }

}  // namespace tessivane
