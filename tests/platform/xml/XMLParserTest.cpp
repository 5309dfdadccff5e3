/*
 * Checks the streaming XML parser through handlers that record what they are told. Documents go in
 * as bytes, file, stream or chunks, and the handler gets start, text and end events in document
 * order; a failure comes back as an error carrying line and column. Further tests cover encodings,
 * aborting, swapping handlers during a parse, positions, and the shortcut for plain-text elements,
 * which is compared with ordinary parsing. The last test counts elements and decodes binary text
 * in sample files.
 */
#include "platform/xml/XMLParser.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Base64.h"
#include "platform/io/AtomicFile.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLEncodings.h"
#include "platform/xml/XMLParserHandler.h"
#include "RecordingHandler.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RecordingHandler;

// Packs into one document a prefixed name, a reference in an attribute, CDATA directly followed by
// character references, and an empty element.
constexpr std::string_view smallRun =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<run id=\"r1\" xmlns:ms=\"urn:ms\">\n"
    "  <ms:spectrum index=\"0\" mz=\"1&amp;2\"><![CDATA[a<b]]>&#x41;&lt;</ms:spectrum>\n"
    "  <empty/>\n"
    "</run>";

// For documents that must parse. A failure is reported but does not stop the test, so the
// comparison of events still shows how far the parser came.
std::vector<std::string> eventsOf(std::string_view document, XMLParser::Options options = {}) {
  RecordingHandler handler;
  XMLParser parser(handler, options);
  EXPECT_TRUE(parser.parseBytes(document).has_value());
  return handler.events;
}

TEST(XMLParser, ReportsElementsAttributesAndTextWithRawNames) {
  // CDATA, "&#x41;" and "&lt;" arrive as one text, "a<bA<", because the handler joins neighbouring
  // pieces. The empty element still gives a start and an end event.
  EXPECT_THAT(eventsOf(smallRun),
              ElementsAre("<run id=r1 xmlns:ms=urn:ms", "text:\n  ", "<ms:spectrum index=0 mz=1&2", "text:a<bA<",
                          "/ms:spectrum", "text:\n  ", "<empty", "/empty", "text:\n", "/run"));
  // An unbound prefix is no error when names are taken raw.
  EXPECT_THAT(eventsOf("<x:a y:b=\"1\"/>"), ElementsAre("<x:a y:b=1", "/x:a"));
}

TEST(XMLParser, DeliversTextInUtf8WhateverTheDocumentEncoding) {
  // Bytes above 0x7F are converted in attribute values and in text alike: 0xE9 becomes C3 A9, and
  // 0xB5 becomes C2 B5.
  EXPECT_THAT(eventsOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xe9\">\xb5m</a>"),
              ElementsAre("<a n=\xc3\xa9", "text:\xc2\xb5m", "/a"));
}

// The code pages that Java and .NET writers name, read through their byte tables: the euro sign
// (0x80 in the Windows pages), a page's own letters, and an accented protein description.
TEST(XMLParser, ReadsWindowsAndOtherSingleByteCodePages) {
  struct Case {
    std::string_view encoding;
    std::string_view bytes;
    std::string_view utf8;
  };
  // The names mix Java spellings such as "Cp1252" and "ISO8859_15" with the registered ones, and
  // two spellings of the same page are included. The same byte may differ by page: the euro sign
  // is 0x80 in the first row and 0xA4 in ISO 8859-15.
  for (const Case& c : {Case{"Cp1252", "\x80 Prot\xe9ine kinase \xe0 s\xe9rine", "\xe2\x82\xac Prot\xc3\xa9ine kinase \xc3\xa0 s\xc3\xa9rine"},
                        Case{"windows-1252", "\x80\x93", "\xe2\x82\xac\xe2\x80\x9c"},
                        Case{"WINDOWS-1250", "\x8a\xe8", "\xc5\xa0\xc4\x8d"},
                        Case{"windows-1251", "\xc1\xe5\xeb\xee\xea", "\xd0\x91\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xba"},
                        Case{"Cp1253", "\xe1", "\xce\xb1"},
                        Case{"ISO8859_15", "\xa4", "\xe2\x82\xac"},
                        Case{"x-MacRoman", "\x8e", "\xc3\xa9"},
                        Case{"ibm850", "\x82", "\xc3\xa9"},
                        Case{"KOI8-R", "\xc1", "\xd0\xb0"}}) {
    SCOPED_TRACE(c.encoding);
    // The bytes go into an attribute and into text, so both paths through the conversion are
    // checked. The declaration itself is plain ASCII, which these pages share.
    std::string document = "<?xml version=\"1.0\" encoding=\"" + std::string(c.encoding) + "\"?><a d=\"" +
                           std::string(c.bytes) + "\">" + std::string(c.bytes) + "</a>";
    EXPECT_THAT(eventsOf(document),
                ElementsAre("<a d=" + std::string(c.utf8), "text:" + std::string(c.utf8), "/a"));
  }
}

TEST(XMLParser, EncodingsItCannotReadAreErrorsThatNameThem) {
  // A multi-byte encoding, an EBCDIC page, an unknown name and a 7-bit encoding of Unicode stand
  // for the kinds that are refused.
  for (std::string_view encoding : {"Shift_JIS", "IBM037", "no-such-code-page", "UTF-7"}) {
    SCOPED_TRACE(encoding);
    RecordingHandler handler;
    XMLParser parser(handler);
    Expected<void> parsed =
        parser.parseBytes("<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?><a>x</a>");
    ASSERT_FALSE(parsed.has_value());
    EXPECT_THAT(parsed.error().description(), HasSubstr("encoding \"" + std::string(encoding) + "\" cannot be read"));
    // The encoding is settled at the declaration, before the root element, so the handler must not
    // have been called.
    EXPECT_TRUE(handler.events.empty());
  }
}

TEST(XMLEncodings, KnowsWhatItReadsAndFindsTheDeclaredEncoding) {
  for (std::string_view readable : {"UTF-8", "utf-16", "ISO-8859-1", "Cp1252", "windows-1258", "Cp437"})
    EXPECT_TRUE(XMLEncodings::isReadable(readable)) << readable;
  // The last name carries a conversion suffix as iconv knows it; a name must match as a whole,
  // even where its first part is a readable page.
  for (std::string_view unreadable : {"", "Shift_JIS", "EBCDIC-US", "x", "CP1252//TRANSLIT"})
    EXPECT_FALSE(XMLEncodings::isReadable(unreadable)) << unreadable;

  EXPECT_EQ(XMLEncodings::declaredEncoding("<?xml version=\"1.0\" encoding=\"Cp1252\"?><a/>"), "Cp1252");
  // A byte order mark, single quotes and blanks around the equals sign are all accepted. The next
  // line has the word "encoding" on the root element, which must not be mistaken for a
  // declaration.
  EXPECT_EQ(XMLEncodings::declaredEncoding("\xEF\xBB\xBF<?xml version='1.0' encoding = 'windows-1250' ?>"),
            "windows-1250");
  EXPECT_EQ(XMLEncodings::declaredEncoding("<?xml version=\"1.0\"?><a encoding=\"x\"/>"), std::nullopt);
  EXPECT_EQ(XMLEncodings::declaredEncoding("<a/>"), std::nullopt);
}

TEST(XMLParser, NamespaceProcessingWhenAskedFor) {
  XMLParser::Options options;
  options.processNamespaces = true;
  std::vector<std::string> events = eventsOf(smallRun, options);
  // The xmlns attribute is used up by the processing and no longer reported. Below, the prefix is
  // replaced by the namespace URI and a "|" before the local name; events[1] between them is white
  // space.
  EXPECT_EQ(events[0], "<run id=r1");
  EXPECT_EQ(events[2], "<urn:ms|spectrum index=0 mz=1&2");
}

TEST(XMLParser, AttributesAreFoundByName) {
  struct Finder : XMLParserHandler {
    void startElement(XMLParser&, std::string_view, const XMLAttributes& attributes) override {
      count = attributes.size();
      precision = attributes.find("precision");
      missing = attributes.find("byteOrder");
    }
    std::size_t count = 0;
    std::optional<std::string_view> precision, missing;
  } finder;
  XMLParser parser(finder);
  ASSERT_TRUE(parser.parseBytes(R"(<peaks precision="" pairOrder="m/z-int"/>)").has_value());
  EXPECT_EQ(finder.count, 2u);
  EXPECT_EQ(finder.precision, "");  // present but empty is not absent
  EXPECT_EQ(finder.missing, std::nullopt);
}

TEST(XMLParser, MalformedDocumentsAreErrorsWithLineAndColumn) {
  struct Case {
    const char* what;
    std::string_view document;
    const char* where;
  };
  // Columns count from 1 and point at the place where the document stops making sense. In "
  // <b></c>" that is the "c" at column 8, after two blanks, "<b>" and "</". For the truncated
  // document it is the column after the last character.
  const Case cases[] = {
      {"mismatched tag", "<a>\n  <b></c>\n</a>", "line 2, column 8"},
      {"truncated", "<a>\n<b>text", "line 2, column 8"},
      {"empty input", "", "line 1, column 1"},
      {"text after the root", "<a/>\n<b/>", "line 2, column 1"},
      {"undefined entity", "<a>&nbsp;</a>", "line 1, column 4"},
      {"bad attribute", "<a b=c/>", "line 1, column 6"},
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    XMLParser parser(handler);
    Expected<void> parsed = parser.parseBytes(c.document);
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_TRUE(parsed.error().is(Error::Code::malformedInput)) << c.what;
    EXPECT_THAT(parsed.error().message(), HasSubstr(c.where)) << c.what << ": " << parsed.error().message();
  }
}

// A reader that has what it needs stops the parser; no event follows the abort.
TEST(XMLParser, AbortFromHandlerStopsAtOnce) {
  struct Stopper : RecordingHandler {
    void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override {
      // Recorded before the abort, so the element that stops the parser is the last event in the
      // list.
      RecordingHandler::startElement(parser, name, attributes);
      // An abort without an error is reported as cancelled. The other form hands its own error to
      // the caller, with the position put in front.
      if (name == "stop") parser.abortParsing();
      if (name == "fail") parser.abortParsing(Error::malformedInput("spectrum@index: 'x' is not an integer"));
    }
  };
  {
    Stopper handler;
    XMLParser parser(handler);
    Expected<void> parsed = parser.parseBytes("<a><stop>text</stop><b/></a>");
    ASSERT_FALSE(parsed.has_value());
    EXPECT_TRUE(parsed.error().is(Error::Code::cancelled));
    EXPECT_TRUE(parser.wasAborted());
    // Neither the text inside "stop" nor its end tag arrives, although the parser already had the
    // whole document.
    EXPECT_THAT(handler.events, ElementsAre("<a", "<stop"));
    // An aborted parser stays closed to further input.
    EXPECT_FALSE(parser.parseChunk("<more/>").has_value());
  }
  {
    Stopper handler;
    XMLParser parser(handler);
    Expected<void> parsed = parser.parseBytes("<a>\n <fail/></a>");
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message(), "line 2, column 2: spectrum@index: 'x' is not an integer");
  }
}

// The outer reader hands each <spectrum> to an inner one, which hands control back at its end.
TEST(XMLParser, HandlerCanBeSwappedMidParse) {
  struct Inner : RecordingHandler {
    XMLParserHandler* outer = nullptr;
    void endElement(XMLParser& parser, std::string_view name) override {
      RecordingHandler::endElement(parser, name);
      // Control goes back after the inner handler has recorded the end tag, so a spectrum's start
      // and end are both found in its list.
      if (name == "spectrum") parser.setHandler(*outer);
    }
  } inner;
  struct Outer : RecordingHandler {
    Inner* inner = nullptr;
    void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override {
      if (name != "spectrum") return RecordingHandler::startElement(parser, name, attributes);
      // The swap affects later events. The current start event has already come to the outer
      // handler, so it is passed on by hand; without that the inner list would lack the
      // "<spectrum" lines.
      parser.setHandler(*inner);
      inner->startElement(parser, name, attributes);
    }
  } outer;
  // The two handlers refer to each other, so the pointers can be set only once both exist, and
  // must be set before parsing starts.
  inner.outer = &outer;
  outer.inner = &inner;
  XMLParser parser(outer);
  // The second spectrum is an empty element: its start goes to the outer handler and its end
  // already to the inner one, so the swap has to work within a single tag.
  ASSERT_TRUE(parser.parseBytes("<run><spectrum i=\"1\"><p/></spectrum><c/><spectrum i=\"2\"/></run>").has_value());
  EXPECT_THAT(outer.events, ElementsAre("<run", "<c", "/c", "/run"));
  EXPECT_THAT(inner.events, ElementsAre("<spectrum i=1", "<p", "/p", "/spectrum", "<spectrum i=2", "/spectrum"));
}

TEST(XMLParser, ReportsDepthAndPosition) {
  struct Positions : XMLParserHandler {
    void startElement(XMLParser& parser, std::string_view, const XMLAttributes&) override {
      // Order in the array: depth, line, column, byte offset. A callback is the place to ask,
      // since the parser then stands at the tag being reported.
      seen.push_back({static_cast<std::int64_t>(parser.depth()), static_cast<std::int64_t>(parser.lineNumber()),
                      static_cast<std::int64_t>(parser.columnNumber()), parser.byteOffset()});
    }
    std::vector<std::array<std::int64_t, 4>> seen;
  } handler;
  XMLParser parser(handler);
  ASSERT_TRUE(parser.parseBytes("<a>\n  <b/></a>").has_value());
  ASSERT_EQ(handler.seen.size(), 2u);
  EXPECT_EQ(handler.seen[0], (std::array<std::int64_t, 4>{1, 1, 1, 0}));
  // The depth counts the element itself. Lines and columns start at 1 but the offset at 0: four
  // bytes up to the line break and two blanks put "<b/>" at offset 6, column 3.
  EXPECT_EQ(handler.seen[1], (std::array<std::int64_t, 4>{2, 2, 3, 6}));
}

TEST(XMLParser, FileStreamBytesAndChunksGiveTheSameEvents) {
  std::vector<std::string> expected = eventsOf(smallRun);
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "run.xml";
  ASSERT_TRUE(writeFileAtomically(file, smallRun).has_value());
  XMLParser::Options tinyReads;
  tinyReads.readChunkBytes = 7;  // tokens and characters are split across reads

  RecordingHandler fromFile;
  ASSERT_TRUE(XMLParser(fromFile, tinyReads).parseFile(file).has_value());
  EXPECT_EQ(fromFile.events, expected);

  RecordingHandler fromStream;
  std::istringstream stream{std::string(smallRun)};
  ASSERT_TRUE(XMLParser(fromStream, tinyReads).parseStream(stream).has_value());
  EXPECT_EQ(fromStream.events, expected);

  // A window cut from a file, wrapped in a prefix and a suffix that are never joined to it.
  RecordingHandler fromChunks;
  XMLParser parser(fromChunks);
  // The carriage return ends the chunk, so the parser cannot yet know whether a line feed follows;
  // it must still come out as a single "\n".
  ASSERT_TRUE(parser.parseChunk("<queries>\r").has_value());
  // The view covers exactly the 14 characters of the query tag. The letters on either side would
  // show up as text if the parser read beyond the view.
  ASSERT_TRUE(parser.parseChunk(std::string_view("xx<query n=\"1\"/>yy").substr(2, 14)).has_value());
  ASSERT_TRUE(parser.parseChunk("</queries>\r").has_value());
  // The carriage return after the root element gives no event, and after finish the parser accepts
  // no more input.
  ASSERT_TRUE(parser.finish().has_value());
  EXPECT_THAT(fromChunks.events, ElementsAre("<queries", "text:\n", "<query n=1", "/query", "/queries"));
  EXPECT_FALSE(parser.parseChunk("<again/>").has_value());
}

// The text of a plain-text element goes past expat in one call where it is plain; everything else
// (markup or references in it, a name that only begins alike, a tag in a comment, a tag cut by a
// piece) is read by expat; the events, and the positions after the texts, are expat's own.
TEST(XMLParser, PlainTextElementsGiveExpatsEventsAndPositions) {
  struct Events : RecordingHandler {
    void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override {
      RecordingHandler::startElement(parser, name, attributes);
      // The base class has just added the line, so the position is attached to the last event. A
      // text passed over with a wrong count would shift the positions of the start tags after it.
      events.back() += fmt::format(" @{}:{}:{}", parser.lineNumber(), parser.columnNumber(), parser.byteOffset());
    }
    void characters(XMLParser& parser, std::string_view text) override {
      RecordingHandler::characters(parser, text);
      ++calls;
    }
    // Counts the pieces as delivered, which the joined texts in events no longer show.
    int calls = 0;
  };
  // The first rows hold texts that can be passed over, also across line breaks and tabs. Then come
  // cases that need care: a longer name with the same beginning, an attribute containing ">",
  // references, CDATA, a carriage return, "]", a comment and empty elements.
  const std::string document =
      "<run>\n<binary>QUJD\nREVG\tR0g=</binary><binaryDataArray n=\"a>b\"><binary>S0xN</binary></binaryDataArray>\n"
      "<binary kind='x'>\n  AAAA\n  BBBB\n</binary>  <after/>\n"
      "<binary>&amp;x</binary><binary><![CDATA[c]]></binary><binary>a\rb</binary><binary>a]b</binary>\n"
      "<!-- <binary>in a comment</binary> --><binary/><binary></binary><last/></run>";
  // Pieces of the document are handed to expat readChunkBytes at a time.
  auto parse = [&](XMLParser::Options options, std::size_t piece) {
    Events handler;
    options.readChunkBytes = piece;
    EXPECT_TRUE(XMLParser(handler, options).parseBytes(document).has_value());
    return handler;
  };
  XMLParser::Options plain;
  plain.plainTextElements = {"binary"};
  // The reference is a parse without plain-text elements in one buffer; the later ones must match
  // it at each piece size.
  const Events expected = parse({}, document.size());
  for (std::size_t piece : {document.size(), std::size_t{40}, std::size_t{9}}) {
    const Events passed = parse(plain, piece);
    EXPECT_EQ(passed.events, expected.events) << "pieces of " << piece;
    // Call counts are compared for the single buffer, because small pieces split the texts by
    // themselves.
    if (piece == document.size()) {
      EXPECT_LT(passed.calls, expected.calls) << "the plain texts came in one call each";
    }
  }
  // A fault after a text passed over is placed as expat places it, on the text's last line and after.
  for (const std::string_view tail : {std::string_view("</binary><bad a=1/></run>"), std::string_view("</binary>\n <x></y></run>")}) {
    // The first tail puts the fault on the line where the text ends, the second on the next line,
    // so column and line counting are both checked.
    const std::string faulty = "<run>\n<binary>QUJD\nREVG" + std::string(tail);
    auto fault = [&](XMLParser::Options options) {
      RecordingHandler handler;
      return XMLParser(handler, options).parseBytes(faulty).error().message();
    };
    // The messages contain line and column, so equal messages mean equal positions.
    EXPECT_EQ(fault(plain), fault({}));
  }
}

TEST(XMLParser, FileErrorsNameTheFile) {
  testing::TemporaryFolder folder;
  RecordingHandler handler;
  Expected<void> missing = XMLParser(handler).parseFile(folder.path() / "absent.mzML");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is(Error::Code::io));
  EXPECT_THAT(missing.error().message(), HasSubstr("absent.mzML"));

  std::filesystem::path broken = testing::testDataPath("xml/IndexedmzMLFile_2_broken.mzML");
  Expected<void> parsed = XMLParser(handler).parseFile(broken);
  ASSERT_FALSE(parsed.has_value());
  // For a file, the path comes before the position, so the message shows which document is at
  // fault.
  EXPECT_THAT(parsed.error().message(), HasSubstr(broken.string() + ": line 47, column 3"));

  // Opening an absent file sets failbit but not eofbit, so a loop that waited for the end of the
  // file would never finish.
  std::ifstream unopened(folder.path() / "absent.mzid");
  Expected<void> unread = XMLParser(handler).parseStream(unopened);
  ASSERT_FALSE(unread.has_value()) << "a stream that was never opened is an error, not an endless wait";
  EXPECT_TRUE(unread.error().is(Error::Code::io));
}

TEST(XMLParser, ExceptionsFromHandlersReachTheCaller) {
  struct Thrower : XMLParserHandler {
    void endElement(XMLParser&, std::string_view) override { throw std::runtime_error("handler failed"); }
  } handler;
  XMLParser parser(handler);
  // The handler throws while it is being called from within the parse; the exception must come out
  // of parseBytes with its own type and not as an error value.
  EXPECT_THROW((void)parser.parseBytes("<a><b/></a>"), std::runtime_error);
}

// Counts elements and decodes the Base64 text of the named element.
struct ElementCounter : XMLParserHandler {
  explicit ElementCounter(std::string binaryElement) : binaryElement(std::move(binaryElement)) {}
  void startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) override {
    ++counts[std::string(name)];
    if (name == "spectrumList") declaredSpectra = std::string(attributes.find("count").value_or(""));
    // Starting over at each start tag leaves the text since the last one, which is the full
    // content of an element without children.
    text.clear();
  }
  void characters(XMLParser&, std::string_view piece) override { text += piece; }
  void endElement(XMLParser&, std::string_view name) override {
    if (name != binaryElement) return;
    // Decoding waits for the end tag because the parser may split text anywhere, also within a
    // Base64 group of four characters.
    Expected<Data> bytes = decodeBase64(text);
    if (bytes) decodedBytes += bytes->size();
    else ++badBase64;
  }
  std::string binaryElement;
  std::map<std::string, int> counts;
  std::string declaredSpectra;
  std::string text;
  std::size_t decodedBytes = 0;
  int badBase64 = 0;
};

TEST(XMLParser, ReadsRealFiles) {
  struct Case {
    const char* file;
    const char* element;
    int count;
    // An empty name matches no element, so nothing is decoded for that file.
    const char* binaryElement;
  };
  const Case cases[] = {
      {"xml/tiny.pwiz.1.1.mzML", "spectrum", 4, "binary"},
      {"xml/tiny.pwiz.1.1.mzML", "binaryDataArray", 12, "binary"},
      {"xml/MzXMLFile_1.mzXML", "scan", 4, "peaks"},
      {"xml/MascotXMLFile_test_1.mascotXML", "peptide", 4, ""},
  };
  for (const Case& c : cases) {
    ElementCounter counter(c.binaryElement);
    Expected<void> parsed = XMLParser(counter).parseFile(testing::testDataPath(c.file));
    ASSERT_TRUE(parsed.has_value()) << c.file << ": " << parsed.error().message();
    // An element that never occurred counts as 0, since the map adds missing names with that
    // value.
    EXPECT_EQ(counter.counts[c.element], c.count) << c.file;
    EXPECT_EQ(counter.badBase64, 0) << c.file;
  }
  ElementCounter mzML("binary");
  ASSERT_TRUE(XMLParser(mzML).parseFile(testing::testDataPath("xml/tiny.pwiz.1.1.mzML")).has_value());
  // The count attribute of spectrumList is kept as text and agrees with the four spectra counted
  // above.
  EXPECT_EQ(mzML.declaredSpectra, "4");
  EXPECT_GT(mzML.decodedBytes, 0u);
}

}  // namespace
}  // namespace tessivane
