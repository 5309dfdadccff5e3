/*
 * Builds three icon elements from a table of places, keeps them in a map by key and shows them in
 * a draw container. Changes to the elements go through refreshDrawObjects, which lists the map's
 * values and hands them to the container if there is one. A container that comes later receives
 * the stored list in setView, so elements and container may be made in either order. The link
 * images change only when adjustControlElements is called, which nothing in the class does by
 * itself.
 */
#include "tessivane/drawing/PaneControlDrawingSource.h"

#include <QtWidgets/QWidget>

#include "platform/settings/UserDefaults.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/PaneControlIcons.h"

namespace tessivane {

namespace {

struct PaneControlPlace {
  std::string_view key;
  double x;
  double y;
  double width;
  double height;
};

// The icons sit one unit apart: the unlinker ends at x = 17 and the linker starts at 18, which
// ends at y = 14 where the mover starts at 15.
constexpr PaneControlPlace paneControlPlaces[] = {
    {PaneControlDrawingSource::moverKey, 18, 15, 16, 11},
    {PaneControlDrawingSource::linkerKey, 18, 0, 17, 14},
    {PaneControlDrawingSource::unlinkerKey, 0, 0, 17, 14},
};

Graphic paneControlGraphic(std::string_view image, bool threeD) {
  return PaneControlIcons::image(PaneControlIcons::imageName(image, threeD));
}

}  // namespace

PaneControlDrawingSource::PaneControlDrawingSource() { setUpControlElements(); }

PaneControlDrawingSource::~PaneControlDrawingSource() {
  // A container that no pane took is ours to delete; one inside a pane goes with the pane.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

bool PaneControlDrawingSource::threeDIcons() { return UserDefaults::standard().boolForKey(threeDIconsKey); }

void PaneControlDrawingSource::setUpControlElements() {
  const bool threeD = threeDIcons();
  controlElements_.clear();
  for (const PaneControlPlace& place : paneControlPlaces) {
    auto element = std::make_shared<DrawPrimitive>();
    if (place.key == moverKey) element->setGraphic(paneControlGraphic(PaneControlIcons::moverImage, threeD));
    if (place.key == linkerKey) element->setGraphic(paneControlGraphic(PaneControlIcons::linkerImage, threeD));
    element->setViewX(place.x);
    element->setViewY(place.y);
    element->setViewWidth(place.width);
    element->setViewHeight(place.height);
    controlElements_.emplace(std::string(place.key), std::move(element));
  }
  refreshDrawObjects();
}

std::shared_ptr<DrawPrimitive> PaneControlDrawingSource::controlElement(std::string_view key) const {
  auto found = controlElements_.find(key);
  return found != controlElements_.end() ? found->second : nullptr;
}

void PaneControlDrawingSource::setDrawObjects(DrawContainer::Drawables drawObjects) {
  drawObjects_ = std::move(drawObjects);
  if (view_ != nullptr) view_->setDrawElements(drawObjects_);
}

// The list follows the map's key order, not the table's: mover, unlinker, linker.
void PaneControlDrawingSource::refreshDrawObjects() {
  DrawContainer::Drawables values;
  for (const auto& [key, element] : controlElements_) values.push_back(element);
  setDrawObjects(std::move(values));
}

DrawContainer* PaneControlDrawingSource::view() {
  // Also true once a pane has deleted the container, since the QPointer is then null; a new one is
  // made.
  if (view_ == nullptr) {
    auto* container = new DrawContainer();
    container->setGeometry(0, 0, 100, 100);
    setView(container);
  }
  return view_;
}

void PaneControlDrawingSource::setView(DrawContainer* container) {
  if (container == view_) return;
  view_ = container;
  if (view_ == nullptr) return;
  view_->setDisplayManager(this);
  view_->setDrawElements(drawObjects_);
}

void PaneControlDrawingSource::adjustControlElements() {
  const bool threeD = threeDIcons();
  if (view_ == nullptr) return;
  const PaneControlHost* pane = nullptr;
  // The nearest ancestor that is a PaneControlHost wins. The cast goes across from QWidget, as the
  // host interface is no widget itself.
  for (QWidget* widget = view_->parentWidget(); widget != nullptr && pane == nullptr; widget = widget->parentWidget())
    pane = dynamic_cast<const PaneControlHost*>(widget);
  if (pane == nullptr) return;
  const bool linked = pane->paneHasLinks();
  controlElement(linkerKey)->setGraphic(paneControlGraphic(linked ? PaneControlIcons::linkedImage : PaneControlIcons::linkerImage, threeD));
  // Without links the unlinker gets an empty graphic but stays in the map, so these lookups find
  // their elements.
  controlElement(unlinkerKey)->setGraphic(linked ? paneControlGraphic(PaneControlIcons::unlinkerImage, threeD) : Graphic{});
  refreshDrawObjects();
  view_->update();
}

}  // namespace tessivane
