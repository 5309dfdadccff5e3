// Hostile documents: entity bombs, external entities and DTDs, deep nesting, endless markup.
#include "platform/xml/XMLParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/io/AtomicFile.h"
#include "RecordingHandler.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::RecordingHandler;

constexpr std::string_view secret = "SECRET-FILE-CONTENT";

std::string billionLaughs() {
  std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    document += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) document += "&lol" + std::to_string(i - 1) + ";";
    document += "\">\n";
  }
  return document + "]>\n<lolz>&lol9;</lolz>";
}

std::string allEvents(const RecordingHandler& handler) {
  std::string joined;
  for (const std::string& event : handler.events) joined += event + "\n";
  return joined;
}

TEST(XMLParserSafety, EntityBombIsLimitExceeded) {
  RecordingHandler handler;
  XMLParser parser(handler);
  Expected<void> parsed = parser.parseBytes(billionLaughs());
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().is(Error::Code::limitExceeded)) << parsed.error().message();
  EXPECT_LT(allEvents(handler).size(), std::size_t{64} << 20);
}

// Nothing outside the document is ever read: external entities, external DTDs (which could
// declare entities or default attributes) and external parameter entities.
TEST(XMLParserSafety, NeverReadsFilesNamedByTheDocument) {
  testing::TemporaryFolder folder;
  std::filesystem::path secretFile = folder.path() / "secret.txt";
  std::filesystem::path dtdFile = folder.path() / "evil.dtd";
  ASSERT_TRUE(writeFileAtomically(secretFile, secret).has_value());
  ASSERT_TRUE(writeFileAtomically(dtdFile, "<!ENTITY leak \"" + std::string(secret) +
                                               "\">\n<!ATTLIST r stolen CDATA \"" + std::string(secret) + "\">")
                  .has_value());
  const std::string secretUrl = "file://" + secretFile.string();
  const std::string dtdUrl = "file://" + dtdFile.string();
  struct Case {
    const char* what;
    std::string document;
    bool mustFail;
  };
  const Case cases[] = {
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretUrl + "\">]><r>&x;</r>", true},
      {"external entity by path", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretFile.string() + "\">]><r>&x;</r>", true},
      {"entity from external DTD", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r>&leak;</r>", true},
      {"default attribute from external DTD", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r/>", false},
      {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><r>&leak;</r>", true},
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    XMLParser parser(handler);
    Expected<void> parsed = parser.parseBytes(c.document);
    EXPECT_THAT(allEvents(handler), Not(HasSubstr(secret))) << c.what;
    if (c.mustFail) {
      ASSERT_FALSE(parsed.has_value()) << c.what;
      EXPECT_TRUE(parsed.error().is(Error::Code::malformedInput)) << c.what;
      EXPECT_THAT(parsed.error().message(), HasSubstr("line 1")) << c.what;
    }
  }
}

TEST(XMLParserSafety, InternalEntitiesStillWork) {
  RecordingHandler handler;
  XMLParser parser(handler);
  ASSERT_TRUE(parser.parseBytes("<!DOCTYPE r [<!ENTITY who \"world\">]><r>hello &who;</r>").has_value());
  EXPECT_THAT(handler.events, ::testing::ElementsAre("<r", "text:hello world", "/r"));
}

TEST(XMLParserSafety, NestingDeeperThanTheBoundIsLimitExceeded) {
  auto document = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  XMLParser::Options options;
  options.maxDepth = 5;
  RecordingHandler handler;
  EXPECT_TRUE(XMLParser(handler, options).parseBytes(document(5)).has_value());
  Expected<void> tooDeep = XMLParser(handler, options).parseBytes(document(6));
  ASSERT_FALSE(tooDeep.has_value());
  EXPECT_TRUE(tooDeep.error().is(Error::Code::limitExceeded));
  EXPECT_THAT(tooDeep.error().message(), HasSubstr("line 1, column 16"));

  Expected<void> defaultBound = XMLParser(handler).parseBytes(document(100'000));
  ASSERT_FALSE(defaultBound.has_value());
  EXPECT_TRUE(defaultBound.error().is(Error::Code::limitExceeded));
}

// Markup that never ends must not be held in memory without bound; long text is handed on.
TEST(XMLParserSafety, EndlessMarkupIsLimitExceededButLongTextIsNot) {
  XMLParser::Options options;
  options.maxPendingBytes = 4096;
  options.readChunkBytes = 1024;
  RecordingHandler handler;

  std::string longText = "<a>" + std::string(100'000, 'x') + "</a>";
  EXPECT_TRUE(XMLParser(handler, options).parseBytes(longText).has_value());

  std::string hugeAttribute = "<a b=\"" + std::string(100'000, 'x') + "\"/>";
  Expected<void> parsed = XMLParser(handler, options).parseBytes(hugeAttribute);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().is(Error::Code::limitExceeded));
  EXPECT_THAT(parsed.error().message(), HasSubstr("4096"));
}

}  // namespace
}  // namespace tessivane
