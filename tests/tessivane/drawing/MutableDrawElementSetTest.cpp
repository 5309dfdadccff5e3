// Tests of draw element sets: members by identity, attributes passed on, bounds, copies.
#include <gtest/gtest.h>

#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {
namespace {

// Builds small groups of boxes and checks both what a group works out from its members and what it
// pushes down to them. Members are shared pointers, so a test can keep one, change the group and
// then read the member directly. Bounds are gathered when asked for, attribute setters write to
// the members held at that moment, and the two kinds of copy differ in whether members are cloned
// or shared. The last test goes through a DrawContainer to real pixels, where insertion order
// decides what is on top.
std::shared_ptr<DrawPrimitive> memberBoxAt(double x, double y, double width, double height) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setViewX(x);
  primitive->setViewY(y);
  primitive->setViewWidth(width);
  primitive->setViewHeight(height);
  return primitive;
}

TEST(MutableDrawElementSet, AnEmptySetHasNoBoundsAndIsNeverStale) {
  MutableDrawElementSet set;
  EXPECT_EQ(set.bounds(), zeroRect);
  EXPECT_FALSE(set.requiresBoundsCalculation());
  EXPECT_EQ(set.count(), 0u);
}

TEST(MutableDrawElementSet, BoundsAreTheUnionOfTheMembers) {
  MutableDrawElementSet set;
  set.addObject(memberBoxAt(0, 0, 10, 10));
  set.addObject(memberBoxAt(20, 30, 5, 5));
  EXPECT_TRUE(set.requiresBoundsCalculation());
  // The far corner comes from the second box: 20 + 5 = 25 across and 30 + 5 = 35 up. Reading the
  // bounds also clears the stale mark, so the check before this line must come first.
  EXPECT_EQ(set.bounds(), (Rect{0, 0, 25, 35}));
  EXPECT_FALSE(set.requiresBoundsCalculation());
  set.setRequiresBoundsCalculation(false);
  EXPECT_TRUE(set.requiresBoundsCalculation()) << "whatever the argument, members are marked stale";
}

TEST(MutableDrawElementSet, MembersAreHeldByIdentity) {
  MutableDrawElementSet set;
  auto first = memberBoxAt(0, 0, 1, 1);
  auto twin = memberBoxAt(0, 0, 1, 1);
  set.addObject(first);
  set.addObject(first);
  set.addObject(twin);
  set.addObject(nullptr);
  // Four adds leave two members: the repeated pointer and the null are dropped, while the twin
  // counts because it is another object, though its values are equal.
  EXPECT_EQ(set.count(), 2u);
  EXPECT_EQ(set.member(first.get()), first);
  EXPECT_EQ(set.member(memberBoxAt(0, 0, 1, 1).get()), nullptr);
  set.removeObject(first.get());
  EXPECT_EQ(set.drawElements(), MutableDrawElementSet::Members{twin});
}

TEST(MutableDrawElementSet, AColourReachesTheMembersHeldThenButNotLaterOnes) {
  MutableDrawElementSet set;
  auto held = memberBoxAt(0, 0, 1, 1);
  set.addObject(held);
  set.setColor(Color::named(NamedColor::systemGreen));
  auto later = memberBoxAt(0, 0, 1, 1);
  set.addObject(later);
  EXPECT_EQ(held->color(), Color::named(NamedColor::systemGreen));
  // Adding a member does not apply the group's colour to it, so this box still has the default.
  EXPECT_EQ(later->color(), defaultDrawColor());
}

TEST(MutableDrawElementSet, RotationReachesOnlyDrawElements) {
  MutableDrawElementSet set;
  auto primitive = memberBoxAt(0, 0, 10, 10);
  auto element = std::make_shared<DrawElement>();
  set.addObject(primitive);
  set.addObject(element);
  set.setRotationAngle(30);
  EXPECT_EQ(element->rotationAngle(), 30);
  EXPECT_EQ(set.rotationAngle(), 30);
}

TEST(MutableDrawElementSet, UnionAndMinusTakeTheOtherSetsMembers) {
  MutableDrawElementSet set;
  auto a = memberBoxAt(0, 0, 1, 1);
  auto b = memberBoxAt(1, 1, 1, 1);
  auto other = std::make_shared<MutableDrawElementSet>();
  other->addObject(a);
  other->addObject(b);
  set.unionSet(*other);
  EXPECT_EQ(set.count(), 2u);
  // The union takes the other set's members one by one; the set itself, which could be a member
  // too, is not nested.
  EXPECT_EQ(set.member(other.get()), nullptr);
  set.minusSet(MutableDrawElementSet::Members{a});
  EXPECT_EQ(set.drawElements(), MutableDrawElementSet::Members{b});
  EXPECT_EQ(MutableDrawElementSet::setWithObject(a)->drawElements(), MutableDrawElementSet::Members{a});
}

TEST(MutableDrawElementSet, ACopyHasNewMembersAndAMutableCopyPushesTheGroupValuesDown) {
  DrawContainer view;
  MutableDrawElementSet set;
  auto member = memberBoxAt(0, 0, 10, 10);
  member->setDrawView(&view);
  set.addObject(member);
  // The order matters: the group's width reaches the member first, then the member gets its own,
  // so 3.0 and 1.0 tell afterwards whose value a copy carries.
  set.setLineWidth(3.0);
  member->setLineWidth(1.0);
  member->setColor(Color::named(NamedColor::systemPink));

  const auto copy = set.copy();
  ASSERT_EQ(copy->count(), 1u);
  auto copiedMember = std::dynamic_pointer_cast<DrawPrimitive>(copy->drawElements().front());
  ASSERT_TRUE(copiedMember);
  EXPECT_NE(copiedMember, member);
  EXPECT_EQ(copiedMember->lineWidth(), 1.0) << "a copy does not pass its values on";
  EXPECT_EQ(copiedMember->drawView(), &view);
  EXPECT_EQ(copy->drawView(), nullptr);
  EXPECT_EQ(copy->lineWidth(), 3.0);

  // This copy shares the member objects, so pushing its values down changes the original's member
  // too: width 1.0 becomes 3.0 and pink gives way to the group's default colour. It has to follow
  // the checks on the cloned copy, which rely on the member's own values.
  const auto shallow = set.mutableCopy();
  EXPECT_EQ(shallow->drawElements().front(), member);
  EXPECT_EQ(member->lineWidth(), 3.0);
  EXPECT_EQ(member->color(), defaultDrawColor());
}

TEST(MutableDrawElementSet, DrawsItsMembersInInsertionOrder) {
  // Two overlapping opaque boxes: the one added last is on top.
  DrawContainer view;
  view.resize(20, 20);
  auto set = std::make_shared<MutableDrawElementSet>();
  auto red = memberBoxAt(0, 0, 20, 20);
  red->setBackgroundColor(Color::sRGB(1, 0, 0));
  auto blue = memberBoxAt(5, 5, 10, 10);
  blue->setBackgroundColor(Color::sRGB(0, 0, 1));
  set->addObject(red);
  set->addObject(blue);
  set->setDrawView(&view);
  view.setDrawElements({set});
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image);
  // The blue box covers 5 to 15 both ways, so (10, 10) lies in both boxes and (2, 2) in the red
  // one alone. Both boxes are centred, so the result is the same whichever way the y axis runs.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
}

}  // namespace
}  // namespace tessivane
