// findByTag - tagged controls.
#include "tessivane/ui/FindByTag.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

namespace tessivane {

void setTag(QWidget& widget, int tag) { widget.setProperty(tagPropertyName, tag); }

int tagOf(const QWidget& widget) {
  const QVariant tag = widget.property(tagPropertyName);
  // A widget without a tag and one tagged 0 read the same, so searching for 0 finds the first
  // untagged widget.
  return tag.isValid() ? tag.toInt() : 0;
}

QWidget* findByTag(QWidget* root, int tag) {
  if (root == nullptr) return nullptr;
  if (tagOf(*root) == tag) return root;
  // Direct children only: the recursion does the descending, which keeps the search depth-first.
  for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (QWidget* found = findByTag(child, tag)) return found;
  }
  return nullptr;
}

}  // namespace tessivane
