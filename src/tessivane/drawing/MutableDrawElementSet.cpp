// MutableDrawElementSet - members, passed-on attributes, bounds, copies and archives of a group.
#include "tessivane/drawing/MutableDrawElementSet.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"

namespace tessivane {

// The capacity only reserves room; the set starts empty, so the default colour and text attributes
// set here reach no member.
MutableDrawElementSet::MutableDrawElementSet(std::size_t capacity)
    : color_(defaultDrawColor()), textAttributes_(defaultTextAttributes()) {
  members_.reserve(capacity);
}

// A null member gives an empty set, because addObject ignores it.
std::shared_ptr<MutableDrawElementSet> MutableDrawElementSet::setWithObject(std::shared_ptr<Drawable> member) {
  auto set = std::make_shared<MutableDrawElementSet>(1);
  set->addObject(std::move(member));
  return set;
}

// Membership is tested by a linear search on the pointer, so filling a set of n members costs on
// the order of n² comparisons. The new member keeps its own attributes: the group's recorded
// values reach only those members held when a setter runs.
void MutableDrawElementSet::addObject(std::shared_ptr<Drawable> member) {
  if (!member || this->member(member.get())) return;
  members_.push_back(std::move(member));
}

// The order of the remaining members, and so the drawing order, is kept. A pointer that is not
// held removes nothing.
void MutableDrawElementSet::removeObject(const Drawable* member) {
  std::erase_if(members_, [&](const std::shared_ptr<Drawable>& held) { return held.get() == member; });
}

std::shared_ptr<Drawable> MutableDrawElementSet::member(const Drawable* candidate) const {
  auto found = std::ranges::find_if(members_, [&](const auto& held) { return held.get() == candidate; });
  return found == members_.end() ? nullptr : *found;
}

// The list is taken by value, so passing this set's own drawElements() works: it is copied before
// members_ is cleared. Going through addObject drops nulls and repeats, so a, b, a, null becomes
// a, b.
void MutableDrawElementSet::setDrawElements(Members members) {
  members_.clear();
  for (std::shared_ptr<Drawable>& member : members) addObject(std::move(member));
}

void MutableDrawElementSet::unionSet(const MutableDrawElementSet& other) {
  // All members of the same set are already held, so the union could add nothing; returning here
  // saves the search for each.
  if (&other == this) return;
  unionSet(other.members_);
}

void MutableDrawElementSet::unionSet(const Members& members) {
  for (const std::shared_ptr<Drawable>& member : members) addObject(member);
}

void MutableDrawElementSet::minusSet(const MutableDrawElementSet& other) {
  // Subtracting a set from itself is handled apart, since the loop below would otherwise walk
  // members_ while removeObject erases from it.
  if (&other == this) {
    members_.clear();
    return;
  }
  minusSet(other.members_);
}

void MutableDrawElementSet::minusSet(const Members& members) {
  for (const std::shared_ptr<Drawable>& member : members) removeObject(member.get());
}

DrawContainer* MutableDrawElementSet::drawView() const { return drawView_.data(); }

// Records the value for the group, then gives it to each member; a nested set does the same for
// its own members through this override. There is no test for an equal value, so setting the same
// colour again still overwrites members that were coloured singly since. The other setters without
// an early return work alike.
void MutableDrawElementSet::setColor(std::optional<Color> color) {
  color_ = color;
  for (const auto& member : members_) member->setColor(color);
}

void MutableDrawElementSet::setBackgroundColor(std::optional<Color> color) {
  backgroundColor_ = color;
  for (const auto& member : members_) member->setBackgroundColor(color);
}

void MutableDrawElementSet::setStrokeColor(std::optional<Color> color) {
  strokeColor_ = color;
  for (const auto& member : members_) member->setStrokeColor(color);
}

void MutableDrawElementSet::setFillColor(std::optional<Color> color) {
  fillColor_ = color;
  for (const auto& member : members_) member->setFillColor(color);
}

void MutableDrawElementSet::setTextAttributes(const TextAttributes& attributes) {
  // Equal attributes end the call before the loop, so members given other text attributes of their
  // own keep them, and no bounds go stale.
  if (attributes == textAttributes_) return;
  textAttributes_ = attributes;
  for (const auto& member : members_) {
    member->setRequiresBoundsCalculation(true);
    member->setTextAttributes(attributes);
  }
}

void MutableDrawElementSet::setShadow(std::optional<DrawShadow> shadow) {
  shadow_ = shadow;
  for (const auto& member : members_) member->setShadow(shadow);
}

void MutableDrawElementSet::setLineWidth(double width) {
  lineWidth_ = width;
  for (const auto& member : members_) member->setLineWidth(width);
}

void MutableDrawElementSet::setFillBezierPath(bool fill) {
  fillBezierPath_ = fill;
  for (const auto& member : members_) member->setFillBezierPath(fill);
}

void MutableDrawElementSet::setCompOperation(CompositingOperation operation) {
  compOperation_ = operation;
  for (const auto& member : members_) member->setCompOperation(operation);
}

void MutableDrawElementSet::setCompositionFraction(double fraction) {
  compositionFraction_ = fraction;
  for (const auto& member : members_) member->setCompositionFraction(fraction);
}

// The view is held by a QPointer, which turns null by itself when the container is destroyed.
// Members are marked stale as well, so the next bounds() recalculates them with the new view in
// place.
void MutableDrawElementSet::setDrawView(DrawContainer* view) {
  drawView_ = view;
  for (const auto& member : members_) {
    member->setRequiresBoundsCalculation(true);
    member->setDrawView(view);
  }
}

// Drawable is not used for the angle, so each member is tried as a draw element and then as a
// nested set; other members are passed over. A nested set applies its own equality test: one
// already at 30 returns at once when the outer set goes from 0 to 30, and its members are left as
// they are.
void MutableDrawElementSet::setRotationAngle(double angle) {
  if (angle == rotationAngle_) return;
  rotationAngle_ = angle;
  for (const auto& member : members_) {
    if (auto* element = dynamic_cast<DrawElement*>(member.get()))
      element->setRotationAngle(angle);
    else if (auto* set = dynamic_cast<MutableDrawElementSet*>(member.get()))
      set->setRotationAngle(angle);
  }
}

void MutableDrawElementSet::setRelativeShift(QPointF shift) {
  // Each coordinate is compared exactly, because QPointF's own == is approximate and could swallow
  // a very small move.
  if (shift.x() == relativeShift_.x() && shift.y() == relativeShift_.y()) return;
  relativeShift_ = shift;
  for (const auto& member : members_) {
    if (auto* element = dynamic_cast<DrawElement*>(member.get()))
      element->setRelativeShift(shift);
    else if (auto* set = dynamic_cast<MutableDrawElementSet*>(member.get()))
      set->setRelativeShift(shift);
  }
}

bool MutableDrawElementSet::requiresBoundsCalculation() const {
  return std::ranges::any_of(members_, [](const auto& member) { return member->requiresBoundsCalculation(); });
}

void MutableDrawElementSet::setRequiresBoundsCalculation(bool) {
  for (const auto& member : members_) member->setRequiresBoundsCalculation(true);
}

void MutableDrawElementSet::calculateBounds() {
  for (const auto& member : members_) member->calculateBounds();
}

Rect MutableDrawElementSet::bounds() {
  // One stale member is enough to recalculate all of them, fresh ones included, before the union
  // is taken.
  if (requiresBoundsCalculation()) calculateBounds();
  Rect result = zeroRect;
  for (const auto& member : members_) result = unionRect(result, member->bounds());
  return result;
}

void MutableDrawElementSet::draw(QPainter& painter) {
  for (const auto& member : members_) member->draw(painter);
}

std::shared_ptr<MutableDrawElementSet> MutableDrawElementSet::copy() const {
  auto result = std::make_shared<MutableDrawElementSet>(members_.size());
  // The values go in while the copy is empty, so nothing is passed on.
  result->setColor(color_);
  result->setBackgroundColor(backgroundColor_);
  result->setStrokeColor(strokeColor_);
  result->setFillColor(fillColor_);
  result->setTextAttributes(textAttributes_);
  result->setShadow(shadow_);
  result->setLineWidth(lineWidth_);
  result->setFillBezierPath(fillBezierPath_);
  result->setCompOperation(compOperation_);
  result->setCompositionFraction(compositionFraction_);
  result->setRotationAngle(rotationAngle_);
  result->setRelativeShift(relativeShift_);
  // Members come last, after the group's values, so that a member that differs from the group
  // stays different in the copy. They are pushed directly, without addObject's search, and nested
  // sets are copied in depth through copyDrawable.
  for (const auto& member : members_) result->members_.push_back(member->copyDrawable());
  return result;
}

std::shared_ptr<MutableDrawElementSet> MutableDrawElementSet::mutableCopy() const {
  auto result = std::make_shared<MutableDrawElementSet>(members_.size());
  // The reverse order of copy(): the shared members are put in first, so that each setter below
  // reaches them. They belong to this set too, so a member with a colour of its own loses it in
  // both sets, although the method is const.
  result->members_ = members_;
  result->setColor(color_);
  // The copy's attributes are a new value: members take them even when they equal its defaults.
  result->textAttributes_ = textAttributes_;
  for (const auto& member : result->members_) {
    member->setRequiresBoundsCalculation(true);
    member->setTextAttributes(textAttributes_);
  }
  result->setBackgroundColor(backgroundColor_);
  result->setStrokeColor(strokeColor_);
  result->setFillColor(fillColor_);
  result->setShadow(shadow_);
  result->setLineWidth(lineWidth_);
  result->setFillBezierPath(fillBezierPath_);
  result->setCompOperation(compOperation_);
  result->setCompositionFraction(compositionFraction_);
  // This setter and the next return early on an equal value, and the new set starts at angle 0 and
  // shift (0, 0). With a group angle of 0, a member turned to 45 therefore stays at 45; with a
  // group angle of 30 it is turned to 30.
  result->setRotationAngle(rotationAngle_);
  result->setRelativeShift(relativeShift_);
  // Passes this set's view to the shared members, null if there is none, and marks them stale once
  // more.
  result->setDrawView(drawView_.data());
  return result;
}

// Writes the members and the group's values under the keys that decodeWithCoder reads; a changed
// key must change in both. The draw view is not written, so a decoded set has none until it is
// given one.
void MutableDrawElementSet::encodeWithCoder(KeyedArchiver& archiver) const {
  ArchiveValue::Array members;
  members.reserve(members_.size());
  for (const auto& member : members_) members.emplace_back(member);
  // An array, not an archive set: a set would write equal-looking members once, and members are
  // distinct by identity and drawn in order.
  archiver.encodeValue("drawElements", ArchiveValue(std::move(members)));
  encodeOptionalColor(archiver, "color", color_);
  encodeTextAttributes(archiver, "textAttributes", textAttributes_);
  // Empty optional values are left out here, and decoding reads a missing key as empty.
  if (backgroundColor_) encodeOptionalColor(archiver, "backgroundColor", backgroundColor_);
  if (strokeColor_) encodeOptionalColor(archiver, "strokeColor", strokeColor_);
  if (fillColor_) encodeOptionalColor(archiver, "fillColor", fillColor_);
  if (shadow_) encodeShadow(archiver, "shadow", *shadow_);
  // Widths, fractions and angles as doubles, so that they keep their digits.
  archiver.encodeDouble("lineWidth", lineWidth_);
  archiver.encodeBool("fillBezierPath", fillBezierPath_);
  // The enumerator's number goes into the archive, so renumbering CompositingOperation would
  // change the meaning of archives already written.
  archiver.encodeInteger("compOperation", static_cast<std::int64_t>(compOperation_));
  archiver.encodeDouble("compositionFraction", compositionFraction_);
  archiver.encodeDouble("rotationAngle", rotationAngle_);
  archiver.encodeValue("relativeShift", ArchiveValue(ArchiveValue::Array{relativeShift_.x(), relativeShift_.y()}));
}

// Reads a set back, stopping at the first error; the half-filled set is then released with its
// shared pointer. Values are written straight to the fields and never through the setters, which
// would pass them on to the members just decoded.
Expected<std::shared_ptr<Archivable>> MutableDrawElementSet::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto bad = [&](std::string_view key, std::string_view what) {
    return unexpected(
        Error::malformedInput(fmt::format("{}.\"{}\": {}", unarchiver.currentPath(), key, what)));
  };
  // A decoded set starts bare: a missing key leaves its field empty or 0.
  auto set = std::make_shared<MutableDrawElementSet>();
  set->color_.reset();
  set->textAttributes_ = TextAttributes{};
  set->lineWidth_ = 0.0;
  set->compOperation_ = CompositingOperation::clear;
  set->compositionFraction_ = 0.0;
  if (unarchiver.containsValueForKey("drawElements")) {
    Expected<ArchiveValue> members = unarchiver.decodeValue(
        "drawElements", {DrawPrimitive::typeName, DrawElement::typeName, MutableDrawElementSet::typeName});
    if (!members) return unexpected(members.error());
    const ArchiveValue::Array* elements = members->arrayValue();
    // An archive set is accepted as well as the array that encodeWithCoder writes.
    if (elements == nullptr && members->setValue() != nullptr) elements = &members->setValue()->elements;
    if (elements == nullptr) return bad("drawElements", "not a set");
    for (const ArchiveValue& element : *elements) {
      std::shared_ptr<Drawable> member = element.objectAs<Drawable>();
      if (!member) return bad("drawElements", "holds something that is no drawable");
      // addObject keeps the archived order and holds an object that turns up twice only once.
      set->addObject(std::move(member));
    }
  }
  // The two arrays run in parallel: colors[i] is filled from colorKeys[i]. A further colour needs
  // an entry at the same place in both and a higher loop limit.
  std::optional<Color>* colors[] = {&set->color_, &set->backgroundColor_, &set->strokeColor_, &set->fillColor_};
  const char* colorKeys[] = {"color", "backgroundColor", "strokeColor", "fillColor"};
  for (std::size_t i = 0; i < 4; ++i) {
    Expected<std::optional<Color>> color = decodeOptionalColor(unarchiver, colorKeys[i]);
    if (!color) return unexpected(color.error());
    *colors[i] = *color;
  }
  Expected<TextAttributes> attributes = decodeTextAttributes(unarchiver, "textAttributes");
  if (!attributes) return unexpected(attributes.error());
  Expected<std::optional<DrawShadow>> shadow = decodeShadow(unarchiver, "shadow");
  if (!shadow) return unexpected(shadow.error());
  // Missing keys read as 0 or false here, unlike in a newly made set, whose line width and
  // composition fraction are 1.
  Expected<double> lineWidth = decodeDoubleOr(unarchiver, "lineWidth", 0.0);
  Expected<bool> fill = decodeBoolOr(unarchiver, "fillBezierPath", false);
  Expected<std::int64_t> operation = decodeIntegerOr(unarchiver, "compOperation", 0);
  Expected<double> fraction = decodeDoubleOr(unarchiver, "compositionFraction", 0.0);
  Expected<double> angle = decodeDoubleOr(unarchiver, "rotationAngle", 0.0);
  if (!lineWidth) return unexpected(lineWidth.error());
  if (!fill) return unexpected(fill.error());
  if (!operation) return unexpected(operation.error());
  if (!fraction) return unexpected(fraction.error());
  if (!angle) return unexpected(angle.error());
  // Checked before the cast below, so that no other number becomes an enumerator: 0 to 11 and 13
  // pass, while -1, 12 and 14 are refused.
  if (!((*operation >= 0 && *operation <= 11) || *operation == 13))
    return bad("compOperation", "no compositing operation");
  QPointF shift;
  if (unarchiver.containsValueForKey("relativeShift")) {
    Expected<ArchiveValue> value = unarchiver.decodeValue("relativeShift", {});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* pair = value->arrayValue();
    // The size is tested before the elements are touched. An array of 3 and 4 gives the shift (3,
    // 4), and an array of one number is refused; without the key the shift stays (0, 0).
    if (pair == nullptr || pair->size() != 2 || !(*pair)[0].doubleValue() || !(*pair)[1].doubleValue())
      return bad("relativeShift", "not a pair of numbers");
    shift = QPointF(*(*pair)[0].doubleValue(), *(*pair)[1].doubleValue());
  }
  // Direct assignment leaves members as archived: one with line width 2 in a group of width 1
  // keeps its 2.
  set->textAttributes_ = *attributes;
  set->shadow_ = *shadow;
  set->lineWidth_ = *lineWidth;
  set->fillBezierPath_ = *fill;
  set->compOperation_ = static_cast<CompositingOperation>(*operation);
  set->compositionFraction_ = *fraction;
  set->rotationAngle_ = *angle;
  set->relativeShift_ = shift;
  return std::shared_ptr<Archivable>(std::move(set));
}

}  // namespace tessivane
