#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"

#include <QtGui/QHelpEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolTip>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ChromatogramMap_Display::ChromatogramMap_Display(ChromatogramMap_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Map_Display(manager, scheduler), manager_(manager) {
  setToolTipForViewDisplacer(QStringLiteral("Mouse actions:\n  Drag: Moves the view to another location\n  ") +
                             ModifierMap::keyNameOfOption() + QStringLiteral(" Drag: Copies map and chromatogram"));
}

Chromatogram* ChromatogramMap_Display::dataObject() const { return manager_.chromatogram(); }

CreationInfo ChromatogramMap_Display::creationInfo() const {
  return CreationInfo{.dataObject = RepresentedObject{.storedObject = dataObject()}, .context = {}};
}

QString ChromatogramMap_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  MapView* map = viewOfMap();
  if (map == nullptr) return {};
  const auto frameInPane = [this](const QWidget* widget) {
    return widget != nullptr && widget->isVisible() ? QRectF(widget->mapTo(this, QPoint(0, 0)), QSizeF(widget->size())) : QRectF();
  };
  const auto hits = [&widgetPosition](const QRectF& frame) {
    return rectContainsPoint(Rect{frame.x(), frame.y(), frame.width(), frame.height()},
                             Point{widgetPosition.x(), widgetPosition.y()});
  };
  if (hits(frameInPane(map->normalizationSlider())))
    return QString::fromStdString(composeInfoTextForRegion("Staining Slider"));
  if (hits(frameInPane(map->upperNormalizationField()))) return fromView(upperFieldToolTip);
  if (hits(frameInPane(map->lowerNormalizationField()))) return fromView(lowerFieldToolTip);
  if (hits(frameInPane(map))) return QString::fromStdString(composeInfoTextForRegion("Map"));
  return {};
}

bool ChromatogramMap_Display::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = viewOfPaneControl();
    const bool overControls = controls != nullptr && controls->geometry().contains(help->pos());
    if (!overControls) {
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), tip, this);
      }
      return true;
    }
  }
  return Map_Display::event(event);
}

}  // namespace tessivane
