// The search for a tag that holds some strings in raw XML text: forwards and backwards, passing
// over tags that lack a string, and ending on any text.
#include "rawforge/XMLElementSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

using Options = XMLElementSearch::Options;
using Direction = XMLElementSearch::Direction;

// Cuts the found range out of the text, so that a failed comparison prints the tag and not two
// numbers. A missing range reads as "(none)", which no expected tag equals. The result points into
// the text and must not outlive it.
std::string_view tagIn(std::string_view text, std::optional<TextRange> range) {
  return range ? text.substr(range->location, range->length) : std::string_view("(none)");
}

// Two spectra alike but for the level and the case of the second cvParam's name and attribute, so
// one text can tell searches that ignore case from those that don't.
constexpr std::string_view levels =
    "<spectrum index=\"0\">\n"
    "  <cvParam name=\"ms level\" value=\"1\"/>\n"
    "</spectrum>\n"
    "<spectrum index=\"1\">\n"
    "  <cvParam NAME=\"MS LEVEL\" value=\"2\"/>\n"
    "</spectrum>\n";

TEST(XMLElementSearchTest, FindsTheFirstTagHoldingEveryString) {
  // The first cvParam holds "ms level" but not value="2", so it is passed over. The second matches
  // only because the default options ignore case.
  std::optional<TextRange> two = XMLElementSearch::elementRange(levels, 0, {"\"ms level\"", "value=\"2\""}, Options{});
  EXPECT_EQ(tagIn(levels, two), "<cvParam NAME=\"MS LEVEL\" value=\"2\"/>") << "not the first ms level parameter";
  std::optional<TextRange> one = XMLElementSearch::elementRange(levels, 0, {"\"ms level\"", "value=\"1\""}, Options{});
  EXPECT_EQ(tagIn(levels, one), "<cvParam name=\"ms level\" value=\"1\"/>");
  EXPECT_FALSE(XMLElementSearch::elementRange(levels, 0, {"\"ms level\"", "value=\"3\""}, Options{}))
      << "no tag holding the first string holds the other";
  // With false as the first option, case counts. The only tag with value="2" spells its name in
  // capitals, so nothing is left to find.
  EXPECT_FALSE(XMLElementSearch::elementRange(levels, 0, {"\"ms level\"", "value=\"2\""},
                                              Options{false, Direction::forwards}))
      << "case-sensitive: MS LEVEL is not ms level";
  // The end of the found range is where the next search starts. Only a closing spectrum tag
  // follows, so there is no second hit.
  EXPECT_FALSE(XMLElementSearch::elementRange(levels, two->end(), {"\"ms level\""}, Options{}));
  // With no strings to look for, the answer is an empty range at the start position, not the tag
  // around it.
  EXPECT_EQ(XMLElementSearch::elementRange(levels, 7, {}, Options{}), (TextRange{7, 0}));
  EXPECT_FALSE(XMLElementSearch::elementRange("", 0, {"x"}, Options{}));
}

TEST(XMLElementSearchTest, SearchesBackwardsBeforeThePosition) {
  const std::size_t second = levels.find("<spectrum index=\"1\"");
  // Backwards, the tag nearest before the position wins, here the second spectrum. The bracket and
  // the space in the string keep closing tags from matching.
  std::optional<TextRange> before =
      XMLElementSearch::elementRange(levels, levels.size(), {"<spectrum "}, Options{true, Direction::backwards});
  EXPECT_EQ(before->location, second);
  // Starting at the location of a found tag leaves that tag out, so passing each location on steps
  // back through the text.
  std::optional<TextRange> earlier =
      XMLElementSearch::elementRange(levels, second, {"<spectrum "}, Options{true, Direction::backwards});
  EXPECT_EQ(earlier->location, 0u);
  EXPECT_FALSE(XMLElementSearch::elementRange(levels, 0, {"<spectrum "}, Options{true, Direction::backwards}));
}

// Text that is no XML at all, or is cut, still ends the search: the strings between tags are passed
// over, a tag without its ">" runs to the end of the text.
TEST(XMLElementSearchTest, EndsOnAnyText) {
  // An empty expected value means that no tag may be found.
  struct Case {
    std::string text;
    std::optional<std::string_view> expected;
  };
  // Text before the first ">" counts as a tag even without a "<", which is why the second row is
  // found whole. In the first and third rows the strings after a ">" lie between tags and don't
  // count.
  const Case cases[] = {
      {"a> \"ms level\" value=\"1\" b", std::nullopt},
      {"no tags \"ms level\" value=\"1\"", "no tags \"ms level\" value=\"1\""},  // all of it, as one tag
      {"x>y \"ms level\"> <p \"ms level\" value=\"1\">", "<p \"ms level\" value=\"1\">"},
      {"<cvParam name=\"ms level\" value=\"1\"", "<cvParam name=\"ms level\" value=\"1\""},
      {">>>>\"ms level\"<<<<", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TextRange> found = XMLElementSearch::elementRange(c.text, 0, {"\"ms level\"", "value=\"1\""}, Options{});
    if (c.expected) EXPECT_EQ(tagIn(c.text, found), *c.expected) << c.text;
    else EXPECT_FALSE(found) << c.text;
    // No case holds value="7", so the backward search has to pass every candidate and still stop
    // at the start of the text.
    EXPECT_FALSE(XMLElementSearch::elementRange(c.text, c.text.size(), {"\"ms level\"", "value=\"7\""},
                                                Options{true, Direction::backwards}))
        << c.text;
  }
}

TEST(XMLElementSearchTest, ReadsAnAttributeValueOfATag) {
  constexpr std::string_view tag =
      "<cvParam cvRef=\"MS\" name=\"scan start time\" value=\"5.8905\" unitName=\"second\"/>";
  EXPECT_EQ(XMLElementSearch::attributeValue(tag, "value"), "5.8905");
  EXPECT_EQ(XMLElementSearch::attributeValue(tag, "unitName"), "second");
  // Case is ignored, and "Name" is also the tail of unitName, so a match has to start where an
  // attribute's name starts.
  EXPECT_EQ(XMLElementSearch::attributeValue(tag, "Name"), "scan start time") << "not the end of unitName";
  EXPECT_FALSE(XMLElementSearch::attributeValue(tag, "accession"));
  // A value without its closing quote is no value; the rest of the text is not returned in its
  // place.
  EXPECT_FALSE(XMLElementSearch::attributeValue("<p value=\"cut", "value"));
  // Spaces on either side of the equals sign are allowed.
  EXPECT_EQ(XMLElementSearch::attributeValue("<p value = \"7\">", "value"), "7");
}

}  // namespace
}  // namespace tessivane
