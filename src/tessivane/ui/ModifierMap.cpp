#include "tessivane/ui/ModifierMap.h"

#include <QtGui/QGuiApplication>

namespace tessivane {

namespace {
bool& swapOptionAndControlFlag() {
  static bool swap = false;
  return swap;
}
}  // namespace

LogicalModifiers ModifierMap::fromQt(Qt::KeyboardModifiers modifiers) {
  LogicalModifiers logical;
  logical.command = modifiers.testFlag(Qt::ControlModifier);
  logical.option = modifiers.testFlag(Qt::AltModifier);
  logical.control = modifiers.testFlag(Qt::MetaModifier);
  logical.shift = modifiers.testFlag(Qt::ShiftModifier);
  if (swapsOptionAndControl()) std::swap(logical.option, logical.control);
  return logical;
}

LogicalModifiers ModifierMap::current() { return fromQt(QGuiApplication::queryKeyboardModifiers()); }

bool ModifierMap::swapsOptionAndControl() { return swapOptionAndControlFlag(); }

void ModifierMap::setSwapsOptionAndControl(bool swap) { swapOptionAndControlFlag() = swap; }

QString ModifierMap::keyNameOfCommand() { return QStringLiteral("Ctrl"); }

QString ModifierMap::keyNameOfOption() { return swapsOptionAndControl() ? QStringLiteral("Meta") : QStringLiteral("Alt"); }

QString ModifierMap::keyNameOfControl() { return swapsOptionAndControl() ? QStringLiteral("Alt") : QStringLiteral("Meta"); }

}  // namespace tessivane
