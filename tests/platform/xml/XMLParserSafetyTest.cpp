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

// Stands in both files that the documents point to, so finding it among the events would prove
// that one of them was read.
constexpr std::string_view secret = "SECRET-FILE-CONTENT";

// Each entity refers ten times to the one before it, so lol9 stands for 10^9 copies of "lol",
// about 3 GB of text from a document of less than 1 KB.
std::string billionLaughs() {
  std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    document += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) document += "&lol" + std::to_string(i - 1) + ";";
    document += "\">\n";
  }
  return document + "]>\n<lolz>&lol9;</lolz>";
}

// Joins the recorded lines so that one search or one size covers element names, attributes and
// text together.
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
  // The error alone is not enough: the handler must not have been given the expanded text before
  // the limit took effect.
  EXPECT_LT(allEvents(handler).size(), std::size_t{64} << 20);
}

// Each reference of 3 bytes stands for 270: far below expat's default limit of 100-fold, but a
// 4 MiB document of such attribute values held 380 MB.
TEST(XMLParserSafety, EntitiesExpandingNinetyFoldInAttributesAreLimitExceeded) {
  // 100 elements with 100 references each expand to 2.7 million bytes from a document of about 31
  // KB, a factor near 86.
  std::string document = "<!DOCTYPE r [<!ENTITY e \"" + std::string(270, 'x') + "\">]>\n<r>";
  for (int element = 0; element < 100; ++element) {
    document += "<a v=\"";
    for (int reference = 0; reference < 100; ++reference) document += "&e;";
    document += "\"/>";
  }
  document += "</r>";
  RecordingHandler handler;
  XMLParser parser(handler);
  Expected<void> parsed = parser.parseBytes(document);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().is(Error::Code::limitExceeded)) << parsed.error().message();
  EXPECT_THAT(parsed.error().message(), HasSubstr("entities expand too much"));
  EXPECT_LT(allEvents(handler).size(), std::size_t{4} << 20);
}

// Nothing outside the document is ever read: external entities, external DTDs (which could
// declare entities or default attributes) and external parameter entities.
TEST(XMLParserSafety, NeverReadsFilesNamedByTheDocument) {
  testing::TemporaryFolder folder;
  std::filesystem::path secretFile = folder.path() / "secret.txt";
  std::filesystem::path dtdFile = folder.path() / "evil.dtd";
  // Both files exist, so a failure below comes from the refusal to read them and not from a
  // missing file. The DTD declares an entity and a default attribute, so reading it would show in
  // the text or on the root element.
  ASSERT_TRUE(writeFileAtomically(secretFile, secret).has_value());
  ASSERT_TRUE(writeFileAtomically(dtdFile, "<!ENTITY leak \"" + std::string(secret) +
                                               "\">\n<!ATTLIST r stolen CDATA \"" + std::string(secret) + "\">")
                  .has_value());
  const std::string secretUrl = "file://" + secretFile.string();
  const std::string dtdUrl = "file://" + dtdFile.string();
  struct Case {
    const char* what;
    std::string document;
    // A part of the message that shows which rule refused the document, since the error code is
    // the same for the whole table.
    std::string message;
  };
  // The rows differ in how the outside file is named: by URL or plain path, as entity, DTD or
  // parameter entity, used or merely declared. Standalone documents have rows of their own because
  // that declaration must not let an external reference be passed over in silence. The last row
  // uses a parameter entity held in the document itself, which is refused as well.
  const Case cases[] = {
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretUrl + "\">]><r>&x;</r>", "the external entity"},
      {"external entity by path", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretFile.string() + "\">]><r>&x;</r>",
       "the external entity"},
      {"entity from external DTD", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r>&leak;</r>", "an external DTD"},
      {"default attribute from external DTD", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r/>", "an external DTD"},
      {"public external DTD", "<!DOCTYPE r PUBLIC \"-//T//DTD R//EN\" \"" + dtdUrl + "\"><r/>", "an external DTD"},
      {"external DTD beside an internal subset", "<!DOCTYPE r SYSTEM \"" + dtdUrl + "\" [<!ENTITY a \"b\">]><r/>",
       "an external DTD"},
      {"external DTD of a standalone document",
       "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r/>",
       "the external DTD \"" + dtdUrl + "\" is not read"},
      {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><r>&leak;</r>",
       "the external parameter entity \"%p\""},
      {"external parameter entity, never referenced", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\">]><r/>",
       "the external parameter entity \"%p\""},
      {"external parameter entity in a standalone document",
       "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><r/>",
       "the external parameter entity \"%p\""},
      {"parameter entity reference", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'b'>\"> %p;]><r/>",
       "a parameter entity; neither is read"},
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    XMLParser parser(handler);
    Expected<void> parsed = parser.parseBytes(c.document);
    // Comes before the ASSERT, which would leave the test: text handed over ahead of an error must
    // be noticed as well.
    EXPECT_THAT(allEvents(handler), Not(HasSubstr(secret))) << c.what;
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_TRUE(parsed.error().is(Error::Code::malformedInput)) << c.what;
    EXPECT_THAT(parsed.error().message(), HasSubstr("line 1")) << c.what;
    EXPECT_THAT(parsed.error().message(), HasSubstr(c.message)) << c.what;
  }
}

TEST(XMLParserSafety, InternalEntitiesStillWork) {
  RecordingHandler handler;
  XMLParser parser(handler);
  // Refusing outside entities must not disable those declared with their text in the document. The
  // handler joins the pieces, so the text is one event however the reference splits it.
  ASSERT_TRUE(parser.parseBytes("<!DOCTYPE r [<!ENTITY who \"world\">]><r>hello &who;</r>").has_value());
  EXPECT_THAT(handler.events, ::testing::ElementsAre("<r", "text:hello world", "/r"));
}

TEST(XMLParserSafety, NestingDeeperThanTheBoundIsLimitExceeded) {
  // Builds a document with exactly this many nested elements, so the two calls below lie on either
  // side of the bound.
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
  // Five start tags of three characters fill columns 1 to 15, so the sixth, the first one too
  // deep, starts at column 16.
  EXPECT_THAT(tooDeep.error().message(), HasSubstr("line 1, column 16"));

  // Without options a bound still applies, and 100,000 levels go beyond it.
  Expected<void> defaultBound = XMLParser(handler).parseBytes(document(100'000));
  ASSERT_FALSE(defaultBound.has_value());
  EXPECT_TRUE(defaultBound.error().is(Error::Code::limitExceeded));
}

// Markup that never ends must not be held in memory without bound; long text is handed on.
TEST(XMLParserSafety, EndlessMarkupIsLimitExceededButLongTextIsNot) {
  XMLParser::Options options;
  // With reads of a quarter of this size, several reads go into one unfinished tag before the
  // limit is passed.
  options.maxPendingBytes = 4096;
  options.readChunkBytes = 1024;
  RecordingHandler handler;

  std::string longText = "<a>" + std::string(100'000, 'x') + "</a>";
  EXPECT_TRUE(XMLParser(handler, options).parseBytes(longText).has_value());

  // An attribute value cannot be handed on in parts, because startElement receives the complete
  // attributes; the tag must be held until it ends. Text of the same length passed above, since it
  // can go out in pieces.
  std::string hugeAttribute = "<a b=\"" + std::string(100'000, 'x') + "\"/>";
  Expected<void> parsed = XMLParser(handler, options).parseBytes(hugeAttribute);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_TRUE(parsed.error().is(Error::Code::limitExceeded));
  EXPECT_THAT(parsed.error().message(), HasSubstr("4096"));
}

// Expat reads an unfinished token again from its start with every call, so a huge token fed in
// small pieces would cost quadratic time (bench/platform/XMLParserBenchmark.cpp measures it):
// small pieces wait until they are worth a call. Whatever the pieces, the events are those of one
// buffer.
TEST(XMLParserSafety, SmallPiecesGiveTheEventsOfOneBuffer) {
  // The start tag alone has more than 300,000 bytes, so it stays unfinished over a great many
  // pieces.
  const std::string document = "<r><a v=\"" + std::string(300'000, 'x') + "\">text</a><b/></r>";
  RecordingHandler whole;
  ASSERT_TRUE(XMLParser(whole).parseBytes(document).has_value());
  // The smaller read size is far below the length of the tag, and the larger one exceeds the whole
  // document.
  for (std::size_t readChunkBytes : {std::size_t{1024}, std::size_t{1} << 20}) {
    for (std::size_t pieceBytes : {1, 7, 4096}) {
      XMLParser::Options options;
      options.readChunkBytes = readChunkBytes;
      RecordingHandler handler;
      XMLParser parser(handler, options);
      for (std::size_t offset = 0; offset < document.size(); offset += pieceBytes)
        ASSERT_TRUE(parser.parseChunk(std::string_view(document).substr(offset, pieceBytes)).has_value());
      // Pieces may still be waiting here, so events are compared after finish, which also settles
      // that the document is complete.
      ASSERT_TRUE(parser.finish().has_value());
      EXPECT_EQ(handler.events, whole.events) << "pieces of " << pieceBytes << ", reads of " << readChunkBytes;
    }
  }
}

}  // namespace
}  // namespace tessivane
