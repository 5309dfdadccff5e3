// MutableDrawElementSet - a group of drawables handled like one: it answers bounds, staleness and
// drawing for all its members and passes drawing attributes on to every member when they are set
// (rotation and shift only to members that are draw elements). Its own attribute values record
// the last value given to the whole group and are archived; creating a set passes nothing on.
//
// Membership is by identity; members are drawn in the order they were added. A set carries no tool
// tip and no cached bounds of its own. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QPointer>

#include "platform/core/Error.h"
#include "tessivane/drawing/Drawable.h"

namespace tessivane {

class KeyedUnarchiver;

class MutableDrawElementSet : public Drawable {
public:
  static constexpr std::string_view typeName = "MutableDrawElementSet";
  using Members = std::vector<std::shared_ptr<Drawable>>;

  explicit MutableDrawElementSet(std::size_t capacity = 0);
  static std::shared_ptr<MutableDrawElementSet> setWithObject(std::shared_ptr<Drawable> member);

  // Adding a member already held, or nothing, changes nothing.
  void addObject(std::shared_ptr<Drawable> member);
  void removeObject(const Drawable* member);
  void removeAllObjects() { members_.clear(); }
  std::size_t count() const { return members_.size(); }
  // The member identical to candidate, or nullptr.
  std::shared_ptr<Drawable> member(const Drawable* candidate) const;
  const Members& drawElements() const { return members_; }
  void setDrawElements(Members members);
  // Adds the other set's members (not the set itself); removes them.
  void unionSet(const MutableDrawElementSet& other);
  void unionSet(const Members& members);
  void minusSet(const MutableDrawElementSet& other);
  void minusSet(const Members& members);

  const std::optional<Color>& color() const { return color_; }
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  const std::optional<Color>& fillColor() const { return fillColor_; }
  const TextAttributes& textAttributes() const { return textAttributes_; }
  const std::optional<DrawShadow>& shadow() const { return shadow_; }
  double lineWidth() const { return lineWidth_; }
  bool fillBezierPath() const { return fillBezierPath_; }
  CompositingOperation compOperation() const { return compOperation_; }
  double compositionFraction() const { return compositionFraction_; }
  double rotationAngle() const { return rotationAngle_; }
  QPointF relativeShift() const { return relativeShift_; }
  DrawContainer* drawView() const;

  void setColor(std::optional<Color> color) override;
  void setBackgroundColor(std::optional<Color> color) override;
  void setStrokeColor(std::optional<Color> color) override;
  void setFillColor(std::optional<Color> color) override;
  // The same attributes again change nothing; otherwise members are marked stale and given them.
  void setTextAttributes(const TextAttributes& attributes) override;
  void setShadow(std::optional<DrawShadow> shadow) override;
  void setLineWidth(double width) override;
  void setFillBezierPath(bool fill) override;
  void setCompOperation(CompositingOperation operation) override;
  void setCompositionFraction(double fraction) override;
  void setDrawView(DrawContainer* view) override;
  void setRotationAngle(double angle);
  void setRelativeShift(QPointF shift);

  // True when any member is stale; false for an empty set.
  bool requiresBoundsCalculation() const override;
  // Marks every member stale, whatever the argument.
  void setRequiresBoundsCalculation(bool stale) override;
  void calculateBounds() override;
  // The union of the members' bounds (the zero rectangle for none).
  Rect bounds() override;
  void draw(QPainter& painter) override;

  std::shared_ptr<Drawable> copyDrawable() const override { return copy(); }
  // A deep copy: the group's values and a copy of every member; no draw view.
  std::shared_ptr<MutableDrawElementSet> copy() const;
  // A shallow copy that gives the group's values to the shared members.
  std::shared_ptr<MutableDrawElementSet> mutableCopy() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

private:
  Members members_;
  std::optional<Color> color_;
  std::optional<Color> backgroundColor_;
  std::optional<Color> strokeColor_;
  std::optional<Color> fillColor_;
  TextAttributes textAttributes_;
  std::optional<DrawShadow> shadow_;
  double lineWidth_ = 1.0;
  bool fillBezierPath_ = false;
  CompositingOperation compOperation_ = CompositingOperation::sourceOver;
  double compositionFraction_ = 1.0;
  double rotationAngle_ = 0.0;
  QPointF relativeShift_;
  QPointer<DrawContainer> drawView_;
};

}  // namespace tessivane
