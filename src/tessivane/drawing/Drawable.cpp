// Drawable - what every drawable shares: tool tip answers, ordering and the default attributes.
#include "tessivane/drawing/Drawable.h"

namespace tessivane {
namespace {

int compareOrigins(double mine, double theirs) {
  if (mine > theirs) return 1;
  if (theirs > mine) return -1;
  return 0;
}

}  // namespace

QString Drawable::toolTipForView(const DrawContainer*) const { return QString(); }

int Drawable::compareXOrigin(Drawable* other) {
  return compareOrigins(bounds().x, other != nullptr ? other->bounds().x : 0.0);
}

int Drawable::compareYOrigin(Drawable* other) {
  return compareOrigins(bounds().y, other != nullptr ? other->bounds().y : 0.0);
}

Color defaultDrawColor() { return Color::named(NamedColor::textColor); }

TextAttributes defaultTextAttributes() {
  TextAttributes attributes;
  attributes.fontSize = 11.0;
  return attributes;
}

}  // namespace tessivane
