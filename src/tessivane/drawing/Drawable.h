// Drawable - what a draw container shows: a primitive, an element or a set of them. Held by
// std::shared_ptr, since lists, sets and the managed groups of containers share drawables; compared
// by identity.
//
// Bounds are in the container's view coordinates (y up). The drawing attributes are setters here so
// that a set can pass them on to its members whatever they are. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include "foundations/Color.h"
#include "platform/archive/Archivable.h"
#include "platform/text/AttributedText.h"
#include "tessivane/drawing/DrawShadow.h"
#include "tessivane/drawing/rules/Rects.h"

class QPainter;

namespace tessivane {

class DrawContainer;

// How images are composited, numbered as the archives store it; 2 is source-over.
enum class CompositingOperation : std::uint64_t {
  clear = 0,
  copy = 1,
  sourceOver = 2,
  sourceIn = 3,
  sourceOut = 4,
  sourceAtop = 5,
  destinationOver = 6,
  destinationIn = 7,
  destinationOut = 8,
  destinationAtop = 9,
  exclusiveOr = 10,
  plusDarker = 11,
  plusLighter = 13,
};

class Drawable : public Archivable {
public:
  ~Drawable() override = default;

  // The cached bounds, recomputed first when stale.
  virtual Rect bounds() = 0;
  virtual void calculateBounds() = 0;
  virtual bool requiresBoundsCalculation() const = 0;
  virtual void setRequiresBoundsCalculation(bool stale) = 0;
  // Paints into a painter that maps the container's view coordinates (y up).
  virtual void draw(QPainter& painter) = 0;
  // A copy as the drawable's own kind copies itself.
  virtual std::shared_ptr<Drawable> copyDrawable() const = 0;

  virtual void setDrawView(DrawContainer* view) = 0;
  virtual void setColor(std::optional<Color> color) = 0;
  virtual void setBackgroundColor(std::optional<Color> color) = 0;
  virtual void setStrokeColor(std::optional<Color> color) = 0;
  virtual void setFillColor(std::optional<Color> color) = 0;
  virtual void setTextAttributes(const TextAttributes& attributes) = 0;
  virtual void setShadow(std::optional<DrawShadow> shadow) = 0;
  virtual void setLineWidth(double width) = 0;
  virtual void setFillBezierPath(bool fill) = 0;
  virtual void setCompOperation(CompositingOperation operation) = 0;
  virtual void setCompositionFraction(double fraction) = 0;

  // The tool tip text; sets carry none.
  virtual std::optional<QString> toolTip() const { return std::nullopt; }
  // What the drawable answers view asking for its tool tip: the text when view is its draw view.
  virtual QString toolTipForView(const DrawContainer* view) const;

  // 1 when this origin's x (y) is greater than other's, -1 when smaller, else 0; a missing other
  // counts as the zero rectangle.
  int compareXOrigin(Drawable* other);
  int compareYOrigin(Drawable* other);
};

// The drawing attributes every drawable starts with.
Color defaultDrawColor();
TextAttributes defaultTextAttributes();

}  // namespace tessivane
