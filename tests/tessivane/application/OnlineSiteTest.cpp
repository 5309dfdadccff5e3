// Tests of the web address taken from the user default "tessivaneOnlineSite" and the download
// link of the old-data question built from it.
#include <gtest/gtest.h>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/IncompatibleStoreQuestion.h"
#include "tessivane/application/OnlineSite.h"

namespace tessivane {
namespace {

// Follows a web address from its check to the link shown in the question. isWebAddress decides on
// the text alone, OnlineSite::address hands out the stored default only when it passes such a
// check, and the alert takes the optional address and attaches a link to one word when there is
// one.
TEST(OnlineSite, OnlyPlainWebAddressesAreTaken) {
  struct Case {
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      {"https://example.org/", true},
      {"http://example.org/", true},
      {"HTTPS://example.org/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://@evil/", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {"ftp://example.org/", false},
      {"example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlineSite::isWebAddress(c.text), c.taken) << '"' << c.text << '"';
}

TEST(OnlineSite, AnUnsetOrUnsafeDefaultMeansNoSite) {
  testing::TemporaryFolder folder("tessivane-site");
  UserDefaults defaults(folder.path() / "defaults.json");
  // The same defaults object is asked three times and answers differently, so the address is read
  // at each call and not kept from the first.
  EXPECT_FALSE(OnlineSite::address(defaults));
  ASSERT_TRUE(defaults.setObject("tessivaneOnlineSite", "javascript:alert(1)"));
  EXPECT_FALSE(OnlineSite::address(defaults));
  ASSERT_TRUE(defaults.setObject("tessivaneOnlineSite", "https://example.org/"));
  EXPECT_EQ(OnlineSite::address(defaults), "https://example.org/");
}

TEST(IncompatibleStoreQuestion, TheWordHereLinksToTheDownloadPageOnlyWithASite) {
  AlertRequest withoutSite = IncompatibleStoreQuestion::alert(std::nullopt);
  ASSERT_TRUE(withoutSite.accessoryText);
  // Without an address the sentence stays one run with default attributes, so not even bold or the
  // font size is set.
  ASSERT_EQ(withoutSite.accessoryText->runs().size(), 1u);
  EXPECT_EQ(withoutSite.accessoryText->runs()[0].attributes, TextAttributes{});

  AlertRequest withSite = IncompatibleStoreQuestion::alert("https://example.org/");
  ASSERT_TRUE(withSite.accessoryText);
  EXPECT_EQ(withSite.accessoryText->string(), "The Tessivane version 3.3 can be downloaded from here.");
  const auto& runs = withSite.accessoryText->runs();
  // The sentence is cut around "here" into the text before it, the word itself and the closing
  // full stop. The assertion stops the test before the indexing below would go past the end.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "here");
  // The page's path is appended to the address, which here already ends in a slash.
  EXPECT_EQ(runs[1].attributes.link, "https://example.org/downloads/page7.html");
  for (const AttributedText::Run& run : runs) {
    EXPECT_TRUE(run.attributes.bold) << run.text;
    EXPECT_EQ(run.attributes.fontSize, IncompatibleStoreQuestion::accessoryFontSize) << run.text;
  }
  EXPECT_TRUE(runs[0].attributes.link.empty());
  EXPECT_TRUE(runs[2].attributes.link.empty());
}

}  // namespace
}  // namespace tessivane
