// PaneControlDrawingSource - the three control icons in the top-right corner of every display pane:
// the mover ("DisplayViewAlias"), by which the pane is dragged elsewhere; the linker ("View Linker"),
// by which a link is dragged to another pane; and the unlinker ("UnlinkAlias"), a click on which
// removes the pane's links. They are draw primitives kept by name and drawn in a small draw container
// of the source's own; the linker and unlinker images follow whether the enclosing pane has links.
//
// The user default "threeDIcons" chooses the shaded images (YES) or the flat "-17" ones (NO); it is
// read when the source is made and at each adjustment (the mover keeps its first image). Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class DrawPrimitive;

// What the source asks of the pane it sits in: whether the pane has any link.
class PaneControlHost {
public:
  virtual ~PaneControlHost() = default;
  virtual bool paneHasLinks() const = 0;
};

class PaneControlDrawingSource : public QObject {
public:
  static constexpr std::string_view moverKey = "DisplayViewAlias";
  static constexpr std::string_view linkerKey = "View Linker";
  static constexpr std::string_view unlinkerKey = "UnlinkAlias";
  static constexpr std::string_view threeDIconsKey = "threeDIcons";

  PaneControlDrawingSource();
  ~PaneControlDrawingSource() override;

  const DrawContainer::Drawables& drawObjects() const { return drawObjects_; }
  // Keeps the list and hands it to the container, which then draws exactly these.
  void setDrawObjects(DrawContainer::Drawables drawObjects);
  // The three elements by key.
  const std::map<std::string, std::shared_ptr<DrawPrimitive>, std::less<>>& controlElements() const { return controlElements_; }
  std::shared_ptr<DrawPrimitive> controlElement(std::string_view key) const;

  // The container, made on the first call (frame 0, 0, 100, 100).
  DrawContainer* view();
  // Keeps container and makes this source its display manager.
  void setView(DrawContainer* container);

  // Makes the three elements: the mover, the linker with its no-links image, the unlinker without
  // a graphic.
  void setUpControlElements();
  // Brings the linker and unlinker images in line with the links of the enclosing pane; nothing
  // outside a pane.
  void adjustControlElements();

  // Where the user defaults are read; replaceable for tests.
  static bool threeDIcons();

private:
  void refreshDrawObjects();

  DrawContainer::Drawables drawObjects_;
  std::map<std::string, std::shared_ptr<DrawPrimitive>, std::less<>> controlElements_;
  QPointer<DrawContainer> view_;
};

}  // namespace tessivane
