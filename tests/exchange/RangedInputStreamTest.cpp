// A byte range of a file read as a document: prefix, range and suffix in order for any read size,
// ranges clamped to the file, progress about ten times per range, and a window of a run file parsed
// through the XML parser.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/progress/RecordingProgressManager.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"
#include "support/TemporaryFolder.h"
#include "exchange/RangedInputStream.h"

namespace tessivane {
namespace {

// Checks the bytes a ranged stream delivers by comparing them with a 300-byte file whose content
// can be computed from the offset. The fixture writes that file into a temporary folder, builds
// configured streams over it and drains them with open, repeated reads and close. Two tests put
// another file in its place before they build a stream, since the builder looks at the current
// path when called. The last test feeds a stream to an XML parser and compares the element names
// seen.
class RangedInputStreamTest : public ::testing::Test {
protected:
  std::filesystem::path write(std::string_view name, std::string_view text) {
    const std::filesystem::path file = folder_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // The sizes of the reads until 0, and all bytes read.
  static std::pair<std::vector<std::size_t>, std::string> readAll(RangedInputStream& stream, std::size_t maxLength) {
    std::vector<std::size_t> sizes;
    std::string bytes;
    std::vector<char> buffer(maxLength);
    stream.open();
    // The guard bounds the loop, so a stream that never returned 0 would end in a failed
    // comparison instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
      const std::size_t count = stream.read(buffer.data(), maxLength);
      sizes.push_back(count);
      bytes.append(buffer.data(), count);
      if (count == 0) break;
    }
    stream.close();
    return {sizes, bytes};
  }

  std::unique_ptr<RangedInputStream> stream(std::optional<RangedInputStream::ByteRange> range, std::string prefix,
                                            std::string suffix) {
    // ASSERT macros need a void function, so a null stream is reported with EXPECT and then
    // returned before the setters touch it.
    auto made = RangedInputStream::make(file_, range);
    EXPECT_NE(made, nullptr);
    if (made == nullptr) return made;
    made->setPrefix(std::move(prefix));
    made->setSuffix(std::move(suffix));
    return made;
  }

  // The byte at offset i is '0' + i % 10, so a shifted range shows up as wrong digits: offset 50
  // holds '0' and offset 51 holds '1'.
  static std::string digits(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + i % 10));
    return text;
  }

  testing::TemporaryFolder folder_;
  // Must stay declared after folder_: members are initialised in declaration order, and write()
  // needs the folder's path.
  std::filesystem::path file_ = write("file.bin", digits(300));
};

TEST_F(RangedInputStreamTest, ReadsDeliverPrefixRangeAndSuffixInOrderWhateverTheirSize) {
  const std::string range = digits(300).substr(50, 100);
  struct Case {
    std::size_t maxLength;
    std::vector<std::size_t> sizes;
  };
  // The total is 8 bytes of prefix, 100 of range and 9 of suffix, 117 in all. A read of 4096 gets
  // them in one go, so a read runs across the borders between the parts; 113 leaves 4 for a second
  // read. An empty size list means that the sizes are not compared.
  for (const Case& c : {Case{4096, {117, 0}}, Case{113, {113, 4, 0}}, Case{4, {}}, Case{1, {}}, Case{7, {}}}) {
    SCOPED_TRACE(c.maxLength);
    std::unique_ptr<RangedInputStream> ranged = stream(RangedInputStream::ByteRange{50, 150}, "<ruvXML>", "</ruvXML>");
    const auto [sizes, bytes] = readAll(*ranged, c.maxLength);
    EXPECT_EQ(bytes, "<ruvXML>" + range + "</ruvXML>");
    if (!c.sizes.empty()) {
      EXPECT_EQ(sizes, c.sizes);
    }
    if (c.maxLength == 4) {
      EXPECT_EQ(bytes.substr(0, 4), "<ruv");
      EXPECT_EQ(sizes.size(), 31u);  // 117 bytes in reads of 4, then 0
    }
  }
}

TEST_F(RangedInputStreamTest, RangesAreClampedToTheFile) {
  struct Case {
    std::optional<RangedInputStream::ByteRange> range;
    std::string expected;
  };
  // With 300 bytes in the file, 290 to 1000 gives the last 10 and 400 to 500 gives none. An absent
  // range means the whole file, whereas the range 0 to 0 is really empty. Prefix and suffix are
  // delivered even around an empty range.
  for (const Case& c : {Case{std::nullopt, digits(300)}, Case{RangedInputStream::ByteRange{290, 1000}, digits(300).substr(290)},
                        Case{RangedInputStream::ByteRange{400, 500}, ""}, Case{RangedInputStream::ByteRange{0, 0}, ""}}) {
    std::unique_ptr<RangedInputStream> plain = stream(c.range, "", "");
    EXPECT_EQ(readAll(*plain, 64).second, c.expected);
    std::unique_ptr<RangedInputStream> wrapped = stream(c.range, "<a>", "</a>");
    EXPECT_EQ(readAll(*wrapped, 64).second, "<a>" + c.expected + "</a>");
  }
  EXPECT_EQ(RangedInputStream::make(folder_.path() / "missing"), nullptr);
  EXPECT_EQ(RangedInputStream::make(folder_.path()), nullptr);
}

TEST_F(RangedInputStreamTest, AStreamNotOpenedOrWhoseFileWentDeliversNothing) {
  std::unique_ptr<RangedInputStream> ranged = stream(std::nullopt, "<a>", "</a>");
  char buffer[16];
  EXPECT_EQ(ranged->read(buffer, sizeof buffer), 0u);
  // The stream was made while the file existed, so the failure comes at open; not even the prefix
  // is delivered then.
  std::filesystem::remove(file_);
  EXPECT_EQ(readAll(*ranged, 16).second, "");
}

TEST_F(RangedInputStreamTest, ProgressIsReportedWhenMoreThanATenthOfTheRangeIsUnreported) {
  file_ = write("large.bin", std::string(1'000'000, 'x'));
  std::unique_ptr<RangedInputStream> ranged = stream(std::nullopt, "", "");
  RecordingProgressManager progress;
  ranged->setProgressManager(&progress);
  ranged->open();
  std::vector<char> buffer(65536);
  std::vector<std::size_t> reportsAfterRead;
  // A tenth of the range is 100,000 bytes. One read of 65,536 stays below it and two make 131,072,
  // so a report is due after each second read. At most one entry is added per read, so a report on
  // opening or two reports in one read would shift the list.
  for (std::size_t read = 1; ranged->read(buffer.data(), buffer.size()) > 0; ++read)
    if (progress.updates().size() > reportsAfterRead.size()) reportsAfterRead.push_back(read);
  EXPECT_EQ(reportsAfterRead, (std::vector<std::size_t>{2, 4, 6, 8, 10, 12, 14}));
  double total = 0;
  for (const ProgressUpdate& update : progress.updates()) {
    EXPECT_EQ(update.kind, ProgressUpdate::Kind::incrementIndicator);
    total += update.number;
  }
  EXPECT_EQ(total, 14 * 65536.0);  // the last two reads' 82,496 bytes stay below a tenth
}

// Counts the elements of a parsed window.
class ElementCounter final : public XMLParserHandler {
public:
  // The name is a view into the parser's data, so it is copied into a string to outlast the call.
  void startElement(XMLParser&, std::string_view name, const XMLAttributes&) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

TEST_F(RangedInputStreamTest, AWindowOfElementsWrappedInTheRootParsesAsADocument) {
  // The range starts after the Chromatogram start tag and ends before its end tag, so that element
  // must not appear among the names; the root comes from the prefix instead.
  const std::string head = "<?xml version=\"1.0\"?>\n<ruvXML><Chromatogram>";
  const std::string body = "<Spectrum a=\"1\">±</Spectrum><FragmentSpectrum/>";
  file_ = write("run.ruvXML", head + body + "</Chromatogram></ruvXML>");
  // Reads of 1 byte split tags and the two UTF-8 bytes of the ± sign between calls of the parser;
  // 1 << 20 takes the whole document at once.
  for (std::size_t readBytes : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
    std::unique_ptr<RangedInputStream> ranged =
        stream(RangedInputStream::ByteRange{head.size(), head.size() + body.size()}, "<ruvXML>", "</ruvXML>");
    ElementCounter counter;
    XMLParser parser(counter);
    ASSERT_TRUE(ranged->feed(parser, readBytes).has_value());
    EXPECT_EQ(counter.names, (std::vector<std::string>{"ruvXML", "Spectrum", "FragmentSpectrum"}));
  }
  // Ten bytes end just after "<Spectrum ", so the suffix lands inside an open tag and the document
  // is not well-formed.
  std::unique_ptr<RangedInputStream> cut = stream(RangedInputStream::ByteRange{head.size(), head.size() + 10}, "<ruvXML>", "</ruvXML>");
  ElementCounter counter;
  XMLParser parser(counter);
  EXPECT_FALSE(cut->feed(parser, 64).has_value());
}

}  // namespace
}  // namespace tessivane
