// The disclosure label's texts: what a click makes of the display, and its archive.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {
namespace {

// In UTF-8 the triangle takes three bytes and the space one, so the mark is two characters but
// four bytes. The cases below count in characters: a display holding just this mark still toggles.
const std::string closedMark = "\u25B8 ";
const std::string openMark = "\u25BE ";

// Sets the short text, then the long one, and returns the label by value, so each case owns its
// own texts.
ExtensibleText texts(std::string_view shortText, std::string_view longText) {
  ExtensibleText text;
  text.setShortString(shortText);
  text.setLongString(longText);
  return text;
}

TEST(ExtensibleText, AClickOpensAndClosesWhereThereIsSomethingToShow) {
  struct Case {
    const char* what;
    ExtensibleText texts;
    std::string displayed;
    std::optional<std::string> next;
  };
  // An empty result means that the click changes nothing, which differs from a result equal to the
  // display: with both texts "Same" the click answers with the closed display again. The
  // translated case shows that a display need not match the short text to open: "Légende" is
  // neither stored text, yet the long text comes next.
  const Case cases[] = {
      {"closed opens", texts("Legend", "Full legend"), closedMark + "Legend", openMark + "Full legend"},
      {"open closes", texts("Legend", "Full legend"), openMark + "Full legend", closedMark + "Legend"},
      {"no long text: stays", texts("Legend", ""), closedMark + "Legend", std::nullopt},
      {"long equals short: stays closedMark", texts("Same", "Same"), closedMark + "Same", closedMark + "Same"},
      {"a translated display still opens", texts("Legend", "Full legend"), closedMark + "L\u00e9gende",
       openMark + "Full legend"},
      {"one character: nothing", texts("Legend", "Full legend"), "x", std::nullopt},
      {"empty: nothing", texts("Legend", "Full legend"), "", std::nullopt},
      {"two characters openMark", texts("Legend", "Full legend"), "\u25B8 ", openMark + "Full legend"},
  };
  // Both sides are optionals, so a case expecting no value fails if toggled() returns an empty
  // string instead.
  for (const Case& c : cases) EXPECT_EQ(c.texts.toggled(c.displayed), c.next) << c.what;
}

TEST(ExtensibleText, AnEmptyShortTextIsInfo) {
  // "Info" stands in for an empty short text in the getter as well as in the display, and having a
  // long text does not alter that.
  EXPECT_EQ(texts("", "long").closedDisplay(), closedMark + "Info");
  EXPECT_EQ(texts("", "long").shortString(), "Info");
  EXPECT_EQ(texts("Short", "").closedDisplay(), closedMark + "Short");
}

TEST(ExtensibleText, AVeryLongTextToggles) {
  const std::string longText(100'000, 'a');
  const ExtensibleText text = texts("Short", longText);
  // The second toggle starts from the full open display, so the 100,000 characters must survive
  // opening and still be recognised as the open state for the label to close again.
  EXPECT_EQ(text.toggled(text.closedDisplay()), openMark + longText);
  EXPECT_EQ(text.toggled(openMark + longText), text.closedDisplay());
}

class ExtensibleTextArchive : public ::testing::Test {
protected:
  // Each test gets its own registry, and the type must be registered in it before read() looks the
  // archived name up there.
  void SetUp() override { ExtensibleText::registerArchiveType(registry_); }
  Expected<std::shared_ptr<ExtensibleText>> read(const Data& bytes) {
    // The braces list the type names accepted in the archive, here just the label's own.
    return KeyedUnarchiver::unarchivedObject<ExtensibleText>(bytes, {ExtensibleText::archiveType}, registry_);
  }
  ArchiveRegistry registry_;
};

TEST_F(ExtensibleTextArchive, BothTextsComeBack) {
  const Data bytes = KeyedArchiver::archivedDataWithRootObject(texts("Short", "Long text"));
  Expected<std::shared_ptr<ExtensibleText>> back = read(bytes);
  ASSERT_TRUE(back.has_value()) << back.error().description();
  EXPECT_EQ((*back)->shortString(), "Short");
  EXPECT_EQ((*back)->longString(), "Long text");
}

// An archive of another object under the field's type: its keys in other kinds, or missing.
class ForeignText final : public Archivable {
public:
  explicit ForeignText(bool numbers) : numbers_(numbers) {}
  // Claiming the label's type name makes the reader treat these bytes as an ExtensibleText, so its
  // decoding meets the odd fields.
  std::string_view archiveTypeName() const override { return ExtensibleText::archiveType; }
  void encodeWithCoder(KeyedArchiver& archiver) const override {
    // Leaving before any encode call gives an archive with neither key in it.
    if (!numbers_) return;
    archiver.encodeDouble(ExtensibleText::shortStringKey, 1.0);
    archiver.encodeInteger(ExtensibleText::longStringKey, 2);
  }

private:
  bool numbers_;
};

TEST_F(ExtensibleTextArchive, TextsOfTheWrongKindAreRefusedAndMissingOnesAreEmpty) {
  // A number under a text key makes the whole read fail, whereas an absent key counts as an empty
  // text. The short text then reads as "Info", just as an empty one set by hand does.
  EXPECT_FALSE(read(KeyedArchiver::archivedDataWithRootObject(ForeignText(true))).has_value());
  Expected<std::shared_ptr<ExtensibleText>> empty = read(KeyedArchiver::archivedDataWithRootObject(ForeignText(false)));
  ASSERT_TRUE(empty.has_value()) << empty.error().description();
  EXPECT_EQ((*empty)->shortString(), "Info");
  EXPECT_EQ((*empty)->longString(), "");
}

}  // namespace
}  // namespace tessivane
