// MapStainingControls - a staining slider and its upper and lower intensity fields bound to one map
// controller at a time. The slider works on ln(1 + intensity): its range runs from the lower to the
// upper bound, and its value is the intensity of full staining (with Option held, the intensity that
// stays white). The fields show the bounds, the upper one in scientific notation, the lower one in
// decimal notation up to 9999; typed bounds are kept sound before the map is re-coloured.
//
// The controls belong to the caller and must outlive this object. Main thread only.
#pragma once

#include <memory>

#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"

class QLineEdit;

namespace tessivane {

class Binding;
class NormalizationSlider;

class MapStainingControls {
public:
  // The fields show numbers with at most that many fraction digits.
  MapStainingControls(NormalizationSlider& slider, QLineEdit& upperField, QLineEdit& lowerField,
                      int maximumFractionDigits);
  ~MapStainingControls();
  MapStainingControls(const MapStainingControls&) = delete;
  MapStainingControls& operator=(const MapStainingControls&) = delete;

  // Binds the controls to manager; nullptr only unbinds them.
  void bind(MapView_DisplayManager* manager);
  MapView_DisplayManager* boundManager() const { return manager_; }

  // The slider's action: the bound map re-coloured from the slider's value.
  void normalizeMap();
  // The fields' action: the typed bounds kept sound, then the bound map re-coloured.
  void normalizationWidthChanged(QLineEdit* sender);

private:
  void updateSliderRange();

  NormalizationSlider& slider_;
  QLineEdit& upperField_;
  QLineEdit& lowerField_;
  QPointer<MapView_DisplayManager> manager_;
  NumberFormatter upperFormatter_;
  NumberFormatter lowerFormatter_;
  std::unique_ptr<Binding> sliderBinding_;
  std::unique_ptr<Binding> upperBinding_;
  std::unique_ptr<Binding> lowerBinding_;
  Subscription upperObservation_;
  Subscription lowerObservation_;
};

}  // namespace tessivane
