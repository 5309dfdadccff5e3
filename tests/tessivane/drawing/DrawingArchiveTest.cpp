// Tests of the archives of drawables: round trips that keep unset fields and every digit, kinds of
// graphic, and damaged archives that fail whole.
#include <limits>

#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {
namespace {

// Sends drawables through a keyed archive and back and compares what returns with what went in.
// The fixture registers the archive types before a test body runs, and decoding is given the type
// names below as the permitted ones. Undamaged objects go through roundTrip; faulty archives come
// from small Archivable types that claim to be a primitive, write a default one and then overwrite
// chosen keys. Decoding reports failure through Expected instead of a drawable, so tests check
// that result before they look inside it.
constexpr std::string_view drawableTypes[] = {DrawPrimitive::typeName, DrawElement::typeName,
                                              MutableDrawElementSet::typeName};

class DrawingArchiveTest : public ::testing::Test {
protected:
  // GoogleTest constructs the fixture anew for each test, so these registrations can run several
  // times in one process and must tolerate that.
  DrawingArchiveTest() {
    registerFoundationsArchiveTypes();
    registerDrawingArchiveTypes();
  }

  // The pointer sits inside an Expected, so callers dereference twice to reach the drawable
  // itself.
  template <typename T>
  Expected<std::shared_ptr<T>> roundTrip(const T& drawable) {
    return KeyedUnarchiver::unarchivedObject<T>(KeyedArchiver::archivedDataWithRootObject(drawable),
                                                AllowedTypes(std::span(drawableTypes)));
  }

  // An archive of a primitive whose key is replaced by value.
  static Data primitiveArchiveWith(std::string_view key, const ArchiveValue& value) {
    // Takes the primitive's type name, so the decoder reads the archive as a DrawPrimitive. It
    // borrows the key and value without copying them, which is enough because the archive is
    // finished before the function returns.
    struct Patched final : Archivable {
      std::string_view key;
      const ArchiveValue* value;
      std::string_view archiveTypeName() const override { return DrawPrimitive::typeName; }
      void encodeWithCoder(KeyedArchiver& archiver) const override {
        DrawPrimitive().encodeWithCoder(archiver);
        // Has to follow the default encoding: the later value for the key replaces the one written
        // before it.
        archiver.encodeValue(key, *value);
      }
    };
    Patched patched;
    patched.key = key;
    patched.value = &value;
    return KeyedArchiver::archivedDataWithRootObject(patched);
  }
};

TEST_F(DrawingArchiveTest, APrimitiveComesBackWithItsUnsetFieldsAndAllDigits) {
  DrawPrimitive primitive;
  // Fifteen significant digits and, below, a tiny exponent are compared exactly, so an archive
  // that shortened numbers to a few decimals would fail.
  primitive.setViewX(123.456789012345);
  primitive.setDataY(1e-300);
  primitive.setColor(Color::sRGB(0.25, 0.5, 0.75, 0.5));
  primitive.setFillColor(std::nullopt);
  primitive.setStrokeColor(Color::named(NamedColor::systemBlue));
  primitive.setLineWidth(2.75);
  primitive.setShadow(DrawShadow{6, QPointF(4, -4), Color::named(NamedColor::systemRed)});
  primitive.setToolTip(QStringLiteral("peak at 445.12"));
  primitive.setGraphic(QStringLiteral("label"));
  Expected<std::shared_ptr<DrawPrimitive>> decoded = roundTrip(primitive);
  ASSERT_TRUE(decoded) << decoded.error().description();
  const DrawPrimitive& back = **decoded;
  EXPECT_EQ(back.viewX(), 123.456789012345);
  EXPECT_EQ(back.dataY(), 1e-300);
  EXPECT_FALSE(isSetPosition(back.viewY()));
  EXPECT_FALSE(isSetPosition(back.dataWidth()));
  EXPECT_EQ(back.color(), primitive.color());
  EXPECT_EQ(back.strokeColor(), primitive.strokeColor());
  EXPECT_FALSE(back.fillColor());
  EXPECT_EQ(back.lineWidth(), 2.75);
  EXPECT_EQ(back.shadow(), primitive.shadow());
  EXPECT_EQ(back.toolTip(), primitive.toolTip());
  EXPECT_EQ(back.graphic(), primitive.graphic());
  EXPECT_EQ(back.textAttributes(), primitive.textAttributes());
  // Cached bounds do not travel with the archive; a decoded primitive starts stale and without a
  // view.
  EXPECT_TRUE(back.requiresBoundsCalculation());
  EXPECT_EQ(back.drawView(), nullptr);
}

TEST_F(DrawingArchiveTest, EveryKindOfGraphicComesBack) {
  BezierPath path;
  path.path.moveTo(0, 0);
  // The curve, the line and the closing of the subpath put different element types into one path,
  // and the width and cap set below check that pen settings travel with it.
  path.path.cubicTo(1, 2, 3, 4, 5, 6);
  path.path.lineTo(7, 0);
  path.path.closeSubpath();
  path.lineWidth = 3;
  path.lineCap = Qt::RoundCap;
  AttributedText text("x10");
  TextAttributes superscript;
  superscript.fontSize = 8;
  superscript.baselineOffset = 4;
  text.append("5", superscript);
  // Plain ARGB keeps colour channels as given. A premultiplied format would store red 10 at alpha
  // 40 as 2 and read it back as about 13, which would break the exact pixel comparison below.
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30, 40));
  for (const Graphic& graphic : {Graphic{}, Graphic{path}, Graphic{QStringLiteral("mz")}, Graphic{text}, Graphic{image}}) {
    DrawElement element;
    element.setGraphic(graphic);
    element.setRotationAngle(90);
    element.setRelativeShift(QPointF(-0.5, 0.25));
    (void)element.bounds();
    Expected<std::shared_ptr<DrawElement>> decoded = roundTrip(element);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ((*decoded)->classOfGraphic(), graphicClassOf(graphic));
    // Index 4 is the image alternative. It is checked by the kind and one inner pixel, while the
    // other alternatives are compared as whole values.
    if (graphic.index() == 4)
      EXPECT_EQ(std::get<QImage>((*decoded)->graphic()).pixelColor(1, 1), QColor(10, 20, 30, 40));
    else
      EXPECT_EQ((*decoded)->graphic(), graphic) << graphic.index();
    EXPECT_EQ((*decoded)->rotationAngle(), 90);
    EXPECT_EQ((*decoded)->relativeShift(), QPointF(-0.5, 0.25));
    EXPECT_EQ((*decoded)->completeTransform(), element.completeTransform());
  }
}

// An unsuitable graphic is tolerated, unlike the damaged fields of the next test: decoding
// succeeds, the kind is remembered as illegal, and the graphic itself is left empty, so the bounds
// fall back to the unit rectangle.
TEST_F(DrawingArchiveTest, AGraphicOfNoPermittedKindIsKeptAsKindFiveAndDrawsNothing) {
  // The kind as the archive stores it.
  struct KindFive final : Archivable {
    std::string_view archiveTypeName() const override { return DrawPrimitive::typeName; }
    void encodeWithCoder(KeyedArchiver& archiver) const override {
      DrawPrimitive().encodeWithCoder(archiver);
      // A colour can be archived but is not a kind of graphic. Both keys are written after the
      // default primitive so that they override its entries.
      archiver.encodeObject("graphic", Color::sRGB(1, 0, 0));
      archiver.encodeInteger("classOfGraphic", 5);
    }
  } kindFive;
  Expected<std::shared_ptr<DrawPrimitive>> decoded = KeyedUnarchiver::unarchivedObject<DrawPrimitive>(
      KeyedArchiver::archivedDataWithRootObject(kindFive), AllowedTypes(std::span(drawableTypes)));
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ((*decoded)->classOfGraphic(), GraphicClass::illegal);
  EXPECT_EQ((*decoded)->graphic().index(), 0u);
  EXPECT_EQ((*decoded)->bounds(), (Rect{0, 0, 1, 1}));
}

TEST_F(DrawingArchiveTest, FieldsOfTheWrongTypeFailTheWholeDecode) {
  // One key is damaged per case, with the rest of the primitive intact, so a failure can be traced
  // to that key. Besides wrong types there are a shadow with just a blur radius and a number
  // outside the known operations, 99.
  const std::pair<std::string_view, ArchiveValue> damaged[] = {
      {"viewX", ArchiveValue("ten")},
      {"color", ArchiveValue(3.0)},
      {"textAttributes", ArchiveValue(ArchiveValue::Dictionary{{"fontSize", ArchiveValue("big")}})},
      {"shadow", ArchiveValue(ArchiveValue::Dictionary{{"blurRadius", ArchiveValue(6.0)}})},
      {"compOperation", ArchiveValue(std::int64_t{99})},
      {"classOfGraphic", ArchiveValue(std::int64_t{2})},  // a string kind without a string
      {"toolTip", ArchiveValue(4.0)},
  };
  for (const auto& [key, value] : damaged) {
    Expected<std::shared_ptr<DrawPrimitive>> decoded = KeyedUnarchiver::unarchivedObject<DrawPrimitive>(
        primitiveArchiveWith(key, value), AllowedTypes(std::span(drawableTypes)));
    EXPECT_FALSE(decoded) << key;
  }
}

// Members are kept by identity, not by equal content: two default primitives and one element must
// count as 3 after decoding. The background colour is left unset here and has to come back absent
// instead of as some default.
TEST_F(DrawingArchiveTest, ASetWritesOnlyTheColoursItHasAndKeepsItsMembers) {
  MutableDrawElementSet set;
  set.addObject(std::make_shared<DrawPrimitive>());
  set.addObject(std::make_shared<DrawPrimitive>());  // equal-looking members stay two
  set.addObject(std::make_shared<DrawElement>());
  set.setStrokeColor(Color::named(NamedColor::systemPurple));
  set.setCompositionFraction(0.123456789012);
  set.setRotationAngle(12.3456789012);
  Expected<std::shared_ptr<MutableDrawElementSet>> decoded = roundTrip(set);
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ((*decoded)->count(), 3u);
  EXPECT_EQ((*decoded)->strokeColor(), Color::named(NamedColor::systemPurple));
  EXPECT_FALSE((*decoded)->backgroundColor());
  EXPECT_EQ((*decoded)->compositionFraction(), 0.123456789012);
  EXPECT_EQ((*decoded)->rotationAngle(), 12.3456789012);
}

}  // namespace
}  // namespace tessivane
