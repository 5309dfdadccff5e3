// Tags found by byte search in ranges of a file: every read size from tiny to whole, every range
// start and end, checked against a search of the whole text; tags on read borders, names outside
// ASCII cut by a border, element names that only begin like a tag, and files too short or missing.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/TemporaryFolder.h"
#include "exchange/TagOffsetSearch.h"

namespace tessivane {
namespace {

constexpr std::string_view spectrumStart = "<Spectrum";
constexpr std::string_view fragmentStart = "<FragmentSpectrum";
constexpr std::string_view spectrumEnd = "</Spectrum>";
constexpr std::string_view fragmentEnd = "</FragmentSpectrum>";

bool referenceTagEndsAt(std::string_view text, std::size_t position, std::string_view tag) {
  if (tag.ends_with('>')) return true;
  const std::size_t next = position + tag.size();
  return next < text.size() && std::string_view(" \t\r\n>/").find(text[next]) != std::string_view::npos;
}

// What the searches must find, by looking at the whole text.
std::optional<TagOffsets> referenceFirst(std::string_view text, std::string_view tag, std::string_view orTag,
                                         std::uint64_t from, std::uint64_t to) {
  if (from > text.size()) return std::nullopt;
  const std::size_t overlap = std::max(tag.size(), orTag.size());
  const std::uint64_t low = from > overlap ? from - overlap : from;
  const std::uint64_t high = std::min<std::uint64_t>(to, text.size());
  if (from >= high) return std::nullopt;  // nothing is read
  for (std::uint64_t at = low; at < high; ++at)
    for (std::string_view candidate : {tag, orTag})
      if (!candidate.empty() && at + candidate.size() <= high && text.substr(at, candidate.size()) == candidate &&
          referenceTagEndsAt(text, at, candidate))
        return TagOffsets{at, at + candidate.size()};
  return std::nullopt;
}

std::optional<TagOffsets> referenceLast(std::string_view text, std::string_view tag, std::string_view orTag,
                                        std::uint64_t from, std::uint64_t to) {
  if (from > text.size()) return std::nullopt;
  const std::size_t overlap = std::max(tag.size(), orTag.size());
  const std::uint64_t high = std::min<std::uint64_t>(std::min<std::uint64_t>(to, text.size()) + overlap, text.size());
  for (std::uint64_t at = high; at-- > from;)
    for (std::string_view candidate : {tag, orTag})
      if (!candidate.empty() && at + candidate.size() <= high && text.substr(at, candidate.size()) == candidate &&
          referenceTagEndsAt(text, at, candidate))
        return TagOffsets{at, at + candidate.size()};
  return std::nullopt;
}

std::string describe(const std::optional<TagOffsets>& offsets) {
  return offsets ? std::to_string(offsets->begin) + ".." + std::to_string(offsets->end) : "nothing";
}

class TagOffsetSearchTest : public ::testing::Test {
protected:
  std::filesystem::path write(std::string_view name, std::string_view text) {
    const std::filesystem::path file = folder_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  testing::TemporaryFolder folder_;
};

// A run file in small: head, elements of both kinds (names with "±" and "α", a SpectrumSingle
// element that only begins like a tag), tail.
const std::string& smallRunFile() {
  static const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ruvXML>\n  <Chromatogram a=\"1\">\n"
      "    <chromatogramName>run ± α</chromatogramName>\n"
      "<Spectrum startX2=\"1\"><name>±±±±</name></Spectrum>\n"
      "<FragmentSpectrum startX2=\"2\"><PrecursorSelection mz=\"1\"/></FragmentSpectrum>"
      "<SpectrumSingle x=\"1\">αβγ</SpectrumSingle>\n"
      "<Spectrum\n startX2=\"3\">ααααααα</Spectrum><Spectrum>x</Spectrum>\n"
      "<FragmentSpectrum>±</FragmentSpectrum>\n"
      "    </Chromatogram>\n</ruvXML>";
  return text;
}

TEST_F(TagOffsetSearchTest, BothSearchesAgreeWithTheWholeTextForEveryReadSizeAndRange) {
  const std::string& text = smallRunFile();
  const std::filesystem::path file = write("run.ruvXML", text);
  for (std::size_t readBytes : {1u, 37u, 40u, 41u, 64u, 100u, 1000u}) {
    const TagOffsetSearch search(file, readBytes);
    for (std::uint64_t from = 0; from <= text.size() + 2; from += 3) {
      for (std::uint64_t to = from; to <= text.size() + 25; to += 7) {
        SCOPED_TRACE(::testing::Message() << "read " << readBytes << " from " << from << " to " << to);
        EXPECT_EQ(describe(search.first(fragmentStart, spectrumStart, from, to)),
                  describe(referenceFirst(text, fragmentStart, spectrumStart, from, to)));
        EXPECT_EQ(describe(search.last(fragmentEnd, spectrumEnd, from, to)),
                  describe(referenceLast(text, fragmentEnd, spectrumEnd, from, to)));
        EXPECT_EQ(describe(search.last(spectrumStart, {}, from, to)), describe(referenceLast(text, spectrumStart, {}, from, to)));
      }
    }
  }
}

TEST_F(TagOffsetSearchTest, TheNearerOfTwoTagsWinsAndAPrefixOfAnotherNameIsNoTag) {
  const std::string text = "<SpectrumSingle/><Spectrums><FragmentSpectrum a=\"\"></FragmentSpectrum><Spectrum/></Spectrum>";
  const TagOffsetSearch search(write("two.ruvXML", text), 1000);
  EXPECT_EQ(search.first(fragmentStart, spectrumStart, 0, text.size()), (TagOffsets{28, 45}));
  EXPECT_EQ(search.first(spectrumStart, {}, 0, text.size()), (TagOffsets{70, 79}));
  EXPECT_EQ(search.last(fragmentEnd, spectrumEnd, 0, text.size()), (TagOffsets{81, 92}));
  // A start offset a few bytes behind a tag's first byte still finds it.
  EXPECT_EQ(search.first(fragmentStart, spectrumStart, 33, text.size()), (TagOffsets{28, 45}));
}

TEST_F(TagOffsetSearchTest, ATagAcrossTheFiveMillionByteBorderIsFoundAtItsFirstByte) {
  std::string text(TagOffsetSearch::defaultReadBytes + 4000, ' ');
  // The forward search's first read ends at 5,000,000, the backward search's first read begins at 4000.
  const std::uint64_t start = TagOffsetSearch::defaultReadBytes - 4;
  text.replace(start, 10, "<Spectrum>");
  const std::uint64_t end = 3995;
  text.replace(end, spectrumEnd.size(), spectrumEnd);
  const TagOffsetSearch search(write("large.ruvXML", text));
  EXPECT_EQ(search.first(fragmentStart, spectrumStart, 0, text.size()), (TagOffsets{start, start + 9}));
  EXPECT_EQ(search.last(fragmentEnd, spectrumEnd, 0, text.size()), (TagOffsets{end, end + 11}));
}

TEST_F(TagOffsetSearchTest, TagsAcrossTheBordersOfGrowingReadsAreFoundAtTheirFirstByte) {
  // Reads of 64 KiB, then 128 KiB, then readBytes, each overlapping the one before by the longer
  // tag: one tag is put at every position around each border, forward and backward.
  constexpr std::size_t readBytes = 200'000;
  constexpr std::size_t size = 420'000;
  const std::size_t forward[] = {65'536, 65'536 - 17 + 131'072, 65'536 - 17 + 131'072 - 17 + readBytes};
  const std::size_t backward[] = {size - 65'536, size - 65'536 + 19 - 131'072, size - 65'536 + 19 - 131'072 + 19 - readBytes};
  const std::filesystem::path file = folder_.path() / "borders.ruvXML";
  const auto searchWith = [&](std::size_t at, std::string_view tag) {
    std::string text(size, ' ');
    text.replace(at, tag.size(), tag);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return TagOffsetSearch(file, readBytes);
  };
  for (std::size_t border : forward)
    for (std::size_t at = border - 18; at <= border + 1; ++at) {
      SCOPED_TRACE(::testing::Message() << "start tag at " << at);
      EXPECT_EQ(searchWith(at, "<Spectrum>").first(fragmentStart, spectrumStart, 0, size), (TagOffsets{at, at + 9}));
    }
  for (std::size_t border : backward)
    for (std::size_t at = border - 20; at <= border + 1; ++at) {
      SCOPED_TRACE(::testing::Message() << "end tag at " << at);
      EXPECT_EQ(searchWith(at, spectrumEnd).last(fragmentEnd, spectrumEnd, 0, size), (TagOffsets{at, at + 11}));
    }
}

TEST_F(TagOffsetSearchTest, NoFileAnEmptyFileOrAStartBehindTheEndGiveNothing) {
  const std::filesystem::path file = write("short.ruvXML", "<Spectrum></Spectrum>");
  const TagOffsetSearch search(file, 100);
  EXPECT_FALSE(search.first(spectrumStart, {}, 22, 1000));
  EXPECT_FALSE(search.last(spectrumEnd, {}, 22, 1000));
  EXPECT_EQ(search.last(spectrumEnd, {}, 0, 10), (TagOffsets{10, 21}));  // ends within the overlap behind to
  EXPECT_FALSE(TagOffsetSearch(folder_.path() / "missing", 100).first(spectrumStart, {}, 0, 100));
  EXPECT_FALSE(TagOffsetSearch(folder_.path(), 100).last(spectrumEnd, {}, 0, 100));
  EXPECT_FALSE(TagOffsetSearch(write("empty.ruvXML", ""), 100).first(spectrumStart, spectrumEnd, 0, 100));
}

}  // namespace
}  // namespace tessivane
