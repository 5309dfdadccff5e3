// Tests of the colour value and its archive: named and fixed colours come back as they went in;
// anything else in the archive's place is refused, and the typed reading falls back.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "foundations/Color.h"
#include "foundations/DataPoint.h"
#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"

namespace tessivane {
namespace {

class ColorTest : public ::testing::Test {
protected:
  // Runs for every test, as each gets a fixture of its own. The archive types are thus registered
  // before any decoding, and no test depends on another having run first.
  ColorTest() { registerFoundationsArchiveTypes(); }
};

// An archive of a "Color" object written key by key, for damaged variants.
class HandMadeColor final : public Archivable {
public:
  explicit HandMadeColor(std::function<void(KeyedArchiver&)> write) : write_(std::move(write)) {}
  // Bears the type name of a real colour, so what is refused below is the content of the object
  // and not its type.
  std::string_view archiveTypeName() const override { return Color::typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override { write_(archiver); }

private:
  std::function<void(KeyedArchiver&)> write_;
};

TEST_F(ColorTest, NamedAndFixedColoursSurviveTheirArchive) {
  // Covers both kinds, and the last colour has an alpha other than 1, so losing the alpha in the
  // archive would show.
  for (const Color& color : {Color::named(NamedColor::systemBlue), Color::named(NamedColor::inactivePaneColor),
                             Color::sRGB(0.7529, 0.2078, 0.0627), Color::sRGB(0, 0, 0, 0.5)}) {
    Expected<Color> decoded = Color::fromArchivedData(color.archivedData());
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, color);
  }
}

TEST_F(ColorTest, ComponentsAreClampedAndANamedColourHasNone) {
  // Traced by component: -1 becomes 0, 2 becomes 1, NaN becomes 0 and an alpha of 1.5 becomes 1.
  // NaN needs care of its own, since every ordered comparison with it is false and a plain clamp
  // would let it through.
  std::optional<ColorComponents> clamped =
      Color::sRGB(-1.0, 2.0, std::numeric_limits<double>::quiet_NaN(), 1.5).components();
  ASSERT_TRUE(clamped);
  EXPECT_EQ(*clamped, (ColorComponents{0.0, 1.0, 0.0, 1.0}));
  EXPECT_FALSE(Color::named(NamedColor::systemRed).components());
}

TEST_F(ColorTest, AnythingButAnArchivedColourIsRefusedAndFallsBack) {
  // Green, blue and alpha are valid, so red alone can be the reason for a refusal. Unlike the sRGB
  // constructor function, which clamps 1.5 to 1, reading an archive refuses it.
  auto component = [](double red) {
    return HandMadeColor([red](KeyedArchiver& archiver) {
      archiver.encodeDouble("red", red);
      archiver.encodeDouble("green", 0.5);
      archiver.encodeDouble("blue", 0.5);
      archiver.encodeDouble("alpha", 1.0);
    });
  };
  struct Case {
    const char* what;
    Data bytes;
  };
  const Case cases[] = {
      {"an archived string", KeyedArchiver::archivedData(ArchiveValue(std::string("systemBlue")))},
      {"another object", KeyedArchiver::archivedDataWithRootObject(DataPoint(1.0, 2.0))},
      {"an unknown name", KeyedArchiver::archivedDataWithRootObject(
                              HandMadeColor([](KeyedArchiver& archiver) { archiver.encodeString("name", "mauve"); }))},
      {"a component above 1", KeyedArchiver::archivedDataWithRootObject(component(1.5))},
      {"a component that is not a number",
       KeyedArchiver::archivedDataWithRootObject(component(std::numeric_limits<double>::quiet_NaN()))},
      {"a missing component", KeyedArchiver::archivedDataWithRootObject(HandMadeColor(
                                  [](KeyedArchiver& archiver) { archiver.encodeDouble("red", 0.5); }))},
      {"bytes of no archive", Data{0xFF, 0x00, 0x13}},
      {"no bytes", Data{}},
  };
  // Differs from the blue named in the first case, so a bare string wrongly taken for a colour
  // could not pass as the fallback.
  const Color fallback = Color::named(NamedColor::systemOrange);
  for (const Case& c : cases) {
    EXPECT_FALSE(Color::fromArchivedData(c.bytes)) << c.what;
    EXPECT_EQ(Color::colorOrFallback(c.bytes, fallback), fallback) << c.what;
  }
  // A value that is absent altogether falls back in the same way as unreadable bytes.
  EXPECT_EQ(Color::colorOrFallback(std::nullopt, fallback), fallback);
}

TEST_F(ColorTest, EveryNamedColourHasAName) {
  // Relies on the enumerators running from 0 without gaps and on this one being the last. A colour
  // added after it would not be checked until the bound is changed.
  for (int index = 0; index <= static_cast<int>(NamedColor::inactivePaneColor); ++index) {
    auto color = static_cast<NamedColor>(index);
    // Going to the name and back also shows that names are unique: if two colours shared one, at
    // least one of them would come back as the other.
    EXPECT_EQ(namedColorFromName(namedColorName(color)), color) << index;
  }
}

}  // namespace
}  // namespace tessivane
