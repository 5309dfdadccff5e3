// MapView - shows the map image of a MapView_DisplayManager scaled into its bounds and holds the
// data-to-view transform (m/z along x, retention time along y, y up) of zoomToDataBounds; as master
// view it posts "MasterCoordinateSystemChanged" when the transform changes. Along its left edge the
// staining controls: a NormalizationSlider on the ln(1 + intensity) scale with the upper field above
// and the lower field below it, laid out in views higher than 60 points and shown while the mouse
// is over that edge. A busy indicator counts the extractions running for the view.
//
// The image is kept as premultiplied RGBA, converted once when set, under the view's lock; maps laid
// over it are asked for and merged at every paint. The image and the maps under the topmost one are
// kept merged as the paint merged them while none of them, nor their alphas, changes, so that a
// paint while the topmost map's transparency is dragged merges only that map anew. Mouse presses go
// on to the parent, which owns the pane's mouse actions. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include "platform/observe/Subscription.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/drawing/rules/Rects.h"

class QLineEdit;
class QPainter;
class QProgressBar;
class QWindow;

namespace tessivane {

class Binding;
struct Notification;
class NormalizationSlider;

class MapView : public QWidget {
public:
  static constexpr const char* masterCoordinateSystemChanged = "MasterCoordinateSystemChanged";

  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // Builds the staining controls for the manager; nothing for nullptr.
  void setupViewWithDisplayManager(MapView_DisplayManager* manager);
  MapView_DisplayManager* displayManager() const { return displayManager_; }

  // A map drawn over the image at paint time, with its alpha (0 to 1).
  struct OverlayImage {
    QImage image;
    double alpha = 1.0;
  };
  using OverlayImages = std::function<std::vector<OverlayImage>()>;

  QImage image() const;
  void setImage(const QImage& image) { setImage(image, nullptr); }
  // The image, and the maps drawn over it in order each time the view paints (nullptr: none).
  void setImage(const QImage& image, OverlayImages overlays);

  void zoomToDataBounds(const Rect& bounds);
  QTransform dataToViewTransformation() const { return dataToView_; }
  QTransform viewToDataTransformation() const;
  void setDataToViewTransformation(const QTransform& transform);
  bool isMasterView() const { return isMasterView_; }
  void setIsMasterView(bool master) { isMasterView_ = master; }
  // Takes the transform of the master view that posted the notification.
  void linkCoordinates(const MapView& master);
  // A map linked "MapMap" (the notification's object, a MapView) starts extracting the range the
  // notification names: this map's running extraction goes on only while it still reads (within
  // 0.1) the range this map wants to follow that one; otherwise it is cancelled.
  void cancelDataExtractionOperation(const Notification& notification);

  NormalizationSlider* normalizationSlider() const { return slider_; }
  QLineEdit* upperNormalizationField() const { return upperField_; }
  QLineEdit* lowerNormalizationField() const { return lowerField_; }
  QProgressBar* activityIndicator() const { return activityIndicator_; }
  int runningExtractions() const { return runningExtractions_; }
  void extractionStarted();
  void extractionEnded();
  // Whether the staining controls are laid out (the view is high enough) and revealed by the mouse.
  bool stainingControlsLaidOut() const { return controlsLaidOut_; }
  void setStainingControlsRevealed(bool revealed);

  // The slider's action: re-colours the map from the slider's value.
  void normalizeMap();
  // The fields' action: the typed bounds kept sound, then the map re-coloured.
  void normalizationWidthChanged(QLineEdit* sender);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void bindControls();
  // Follows the moves of the view's window to screens of another device pixel ratio.
  void followScreenChanges();
  void layoutControls();
  void updateSliderRange();
  // The image scaled into the view, replacing what the painter's device holds there.
  void drawImage(QPainter& painter, const QImage& shown) const;
  // The maps scaled into the view over what the painter's device holds, each with its alpha.
  void drawOverlays(QPainter& painter, std::span<const OverlayImage> overlays) const;
  // The image and all maps but the last merged for painter's device, as drawImage and drawOverlays
  // paint them there; nullptr where a merge apart could differ from the device's own (a device
  // other than an image, a scaling transform).
  const QImage* mergedUnderTopmost(const QPainter& painter, const QImage& shown, std::span<const OverlayImage> overlays);

  QPointer<MapView_DisplayManager> displayManager_;
  mutable std::mutex imageLock_;
  QImage image_;
  OverlayImages overlays_;
  // What mergedUnderTopmost merged last: the cache keys of the image and of the maps, with the
  // maps' alphas, and the merged picture in the device's format.
  struct MergedLayers {
    std::int64_t imageKey = 0;
    std::vector<std::pair<std::int64_t, double>> overlays;
    QImage picture;
  };
  MergedLayers merged_;
  QTransform dataToView_;
  bool isMasterView_ = false;
  NormalizationSlider* slider_ = nullptr;
  QLineEdit* upperField_ = nullptr;
  QLineEdit* lowerField_ = nullptr;
  QProgressBar* activityIndicator_;
  int runningExtractions_ = 0;
  bool controlsLaidOut_ = false;
  bool controlsRevealed_ = false;
  QPointer<QWindow> followedWindow_;
  double devicePixelRatio_ = 0.0;
  NumberFormatter upperFormatter_;
  NumberFormatter lowerFormatter_;
  std::unique_ptr<Binding> sliderBinding_;
  std::unique_ptr<Binding> upperBinding_;
  std::unique_ptr<Binding> lowerBinding_;
  Subscription upperObservation_;
  Subscription lowerObservation_;
};

}  // namespace tessivane
