// findByTag - the controls of a window found by their tags, as the windows' descriptions name them:
// a tagged widget carries its tag as the property "tag".
#pragma once

class QWidget;

namespace tessivane {

inline constexpr const char* tagPropertyName = "tag";

// Gives widget the tag.
void setTag(QWidget& widget, int tag);
// The tag of widget, or 0 when it has none.
int tagOf(const QWidget& widget);
// The first widget at or beneath root (root first, then depth-first in child order) with the tag,
// or nullptr.
QWidget* findByTag(QWidget* root, int tag);

}  // namespace tessivane
