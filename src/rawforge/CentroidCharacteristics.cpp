// CentroidCharacteristics - whether the spectra of a file are centroided, as it declares it.
#include "rawforge/CentroidCharacteristics.h"

#include <fmt/format.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/io/FileByteRange.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/CentroidedData.h"
#include "rawforge/MZDataParserSpectrumExtractor.h"
#include "rawforge/MZMLParserSpectrumExtractor.h"
#include "rawforge/MZXMLParserSpectrumExtractor.h"
#include "rawforge/XMLElementSearch.h"

namespace tessivane {
namespace {

// Answers for MS levels 1 and 2 separately whether a file's peaks are centroided, working on two
// pieces of raw text: the file's head and a window further in. The declarations of the spectra in
// the window count first, then a header that says centroided, and last the look of sampled points.
// The pieces are searched as text because a window may begin and end inside an element; only for
// sampling is a well-formed piece cut out and parsed. Each format's text function gathers a
// LevelDeclarations and hands its decided() a callback, so that sampling runs only when needed.
constexpr std::size_t absent = std::string_view::npos;

// The first list answers for level 1, the second for level 2. Both are empty when no whole
// spectrum could be cut from the window.
struct WindowSamples {
  std::vector<SpectrumSample> spectra;
  std::vector<SpectrumSample> fragmentSpectra;
};

// What the first spectrum of each level that declares its type says.
struct LevelDeclarations {
  // Empty means that no spectrum of the level has declared its type yet; false is a declaration
  // too and is kept.
  std::optional<bool> ms1;
  std::optional<bool> ms2;

  // The first declaration of a level stands and later ones are ignored, as are levels other than 1
  // and 2. A spectrum without a declaration leaves its level open for the next one.
  void take(std::int64_t level, std::optional<bool> centroided) {
    if (!centroided) return;
    if (level == 1 && !ms1) ms1 = centroided;
    if (level == 2 && !ms2) ms2 = centroided;
  }
  bool complete() const { return ms1 && ms2; }
  // The levels that declare nothing follow the header, or else their spectra's points.
  CentroidFlags decided(bool headerSaysCentroided, const std::function<WindowSamples()>& samplesOfWindow) const {
    // Only a header that says centroided settles the open levels; a header that does not is no
    // proof of profile data and leads to the samples. With ms1 declared false and a centroided
    // header, the answer is false for level 1 and true for level 2.
    if (complete() || headerSaysCentroided)
      return {ms1.value_or(headerSaysCentroided), ms2.value_or(headerSaysCentroided)};
    const WindowSamples samples = samplesOfWindow();
    // or_else examines the points only for a level without a declaration; where the points give no
    // verdict either, the level counts as not centroided.
    return {ms1.or_else([&] { return CentroidedData::looksCentroided(samples.spectra); }).value_or(false),
            ms2.or_else([&] { return CentroidedData::looksCentroided(samples.fragmentSpectra); }).value_or(false)};
  }
};

// Up to samplesPerLevel spectra of each level from the window's whole spectrum elements, those
// from the first that opens (openingTag) to the last that starts, read by extractor until the
// quotas are full or the XML gives out (a cut scan that holds fragment scans, say).
WindowSamples samplesOfWindow(std::string_view window, std::string_view rootElement,
                              std::initializer_list<std::string_view> openingTags, std::string_view spectrumStart,
                              std::unique_ptr<SpectrumSampleExtractor> extractor) {
  // absent is the largest possible position, so std::min needs no special case for the first hit.
  std::size_t first = absent;
  for (std::string_view tag : openingTags) {
    if (std::optional<TextRange> element = XMLElementSearch::elementRange(window, 0, {tag}, XMLElementSearch::Options{}))
      first = std::min(first, element->location);
  }
  // The last spectrum may be cut off by the window's end, so the piece stops where it starts. With
  // starts at 100, 500 and 900 the piece is bytes 100 to 899; with a single start there is no
  // piece.
  const std::size_t last = window.rfind(spectrumStart);
  if (first == absent || last == absent || last <= first) return {};
  extractor->readSpectra = extractor->readFragmentSpectra = true;
  extractor->numberOfSpectraToExtract = extractor->numberOfFragmentSpectraToExtract =
      CentroidCharacteristics::samplesPerLevel;
  // Every byte is a character in Latin-1: the piece holds no declaration to say otherwise.
  XMLParser parser(*extractor, {.encoding = "ISO-8859-1"});
  // The spectra are siblings without a common parent here; the root element around them makes one
  // XML document of the piece.
  const std::string piece = fmt::format("<{0}>\n{1}\n</{0}>", rootElement, window.substr(first, last - first));
  ignoreResult(parser.parseBytes(piece), "the samples taken before an error are the window's samples");
  // The lists are moved out of the extractor, which this function owns and which ends with it.
  return {std::move(extractor->extractedSpectra()), std::move(extractor->extractedFragmentSpectra())};
}

// Which of two declarations comes first in text; none when neither is there.
std::optional<bool> firstDeclaration(std::string_view text, std::string_view centroided, std::string_view profile) {
  const std::size_t yes = text.find(centroided);
  const std::size_t no = text.find(profile);
  if (yes == absent && no == absent) return std::nullopt;
  // A missing text has the position npos, greater than any real one: centroided at 40 alone gives
  // 40 < npos, true; profile at 40 alone gives npos < 40, false.
  return yes < no;
}

// The elements that begin with start in text, each up to the first end after it (or the text's
// end), handed to take until it answers false.
template <typename Take>
void forEachElement(std::string_view text, std::string_view start, std::string_view end, Take take) {
  // The search goes on just behind the start text, not behind the end, so elements nested in the
  // one just handed over are visited as well.
  for (std::size_t at = text.find(start); at != absent; at = text.find(start, at + start.size())) {
    const std::size_t close = text.find(end, at);
    // The end text itself is not part of what take sees.
    if (!take(text.substr(at, close == absent ? text.size() - at : close - at))) return;
  }
}

// The part of head before its first spectrum.
std::string_view headerOf(std::string_view head, std::string_view spectrumStart) {
  // Without a spectrum in the head, find answers npos and the minimum makes the whole head the
  // header.
  return head.substr(0, std::min(head.size(), head.find(spectrumStart)));
}

std::int64_t levelOfTag(std::string_view tag, std::string_view attribute) {
  return leadingInteger(XMLElementSearch::attributeValue(tag, attribute, false).value_or(""));
}

std::optional<CentroidFlags> ofFile(const std::filesystem::path& path, std::size_t windowBytes,
                                    CentroidFlags (*ofText)(std::string_view, std::string_view)) {
  std::optional<CentroidCharacteristics::FileText> text = CentroidCharacteristics::textOfFile(path, windowBytes);
  if (!text) return std::nullopt;
  // The flags are returned by value, so nothing refers to the two texts once they go out of scope
  // here.
  return ofText(text->head, text->window);
}

}  // namespace

std::optional<CentroidCharacteristics::FileText> CentroidCharacteristics::textOfFile(const std::filesystem::path& path,
                                                                                   std::size_t windowBytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  Window window = windowOfFile(size, windowBytes);
  if (window.length == 0) return std::nullopt;
  Expected<std::string> windowText = readFileByteRange(path, window.start, window.length);
  if (!windowText || windowText->empty()) return std::nullopt;
  // The window already covers the head, so one read serves for both. Braces evaluate from left to
  // right: the copy for the head is made before the string is moved into the window.
  if (window.start == 0 && window.length >= std::min<std::uint64_t>(size, headBytes))
    return FileText{*windowText, std::move(*windowText)};
  Expected<std::string> head = readFileByteRange(path, 0, headBytes);
  if (!head) return std::nullopt;
  return FileText{std::move(*head), std::move(*windowText)};
}

CentroidCharacteristics::Window CentroidCharacteristics::windowOfFile(std::uint64_t fileSize, std::size_t windowBytes) {
  // A third of the way in, or further forward if the window would run past the end. With a window
  // of 800 bytes, a file of 1000 is read from 200 (333 + 800 is too far), and a file of 500 from 0
  // with a length of 500.
  std::uint64_t start = fileSize / 3;
  if (start + windowBytes > fileSize) start = fileSize > windowBytes ? fileSize - windowBytes : 0;
  std::uint64_t left = fileSize - start;
  return Window{start, static_cast<std::size_t>(left < windowBytes ? left : windowBytes)};
}

CentroidFlags CentroidCharacteristics::ofMZMLText(std::string_view head, std::string_view window) {
  constexpr std::string_view centroid = "centroid spectrum";
  constexpr std::string_view profile = "profile spectrum";
  LevelDeclarations levels;
  // A spectrum's own parameters stand before its arrays.
  forEachElement(window, "<spectrum ", "<binaryDataArray", [&](std::string_view spectrum) {
    std::optional<TextRange> level =
        XMLElementSearch::elementRange(spectrum, 0, {"\"ms level\""}, XMLElementSearch::Options{});
    // A spectrum that names no level cannot be assigned and is passed over.
    if (level) {
      const std::string_view tag = spectrum.substr(level->location, level->length);
      levels.take(leadingInteger(XMLElementSearch::attributeValue(tag, "value").value_or("")),
                  firstDeclaration(spectrum, centroid, profile));
    }
    return !levels.complete();
  });
  const std::string_view header = headerOf(head, "<spectrum ");
  const std::size_t content = header.find("<fileContent");
  // If the closing tag is missing, the length computed from npos is so large that substr simply
  // runs to the end of the header.
  const std::string_view fileContent =
      content == absent ? std::string_view() : header.substr(content, header.find("</fileContent>", content) - content);
  // A file content that names both kinds does not tell which level is which, so it counts as
  // saying nothing.
  return levels.decided(fileContent.find(centroid) != absent && fileContent.find(profile) == absent, [window] {
    return samplesOfWindow(window, "mzML", {"<spectrum "}, "<spectrum ", std::make_unique<MZMLParserSpectrumExtractor>());
  });
}

CentroidFlags CentroidCharacteristics::ofMZXMLText(std::string_view head, std::string_view window) {
  LevelDeclarations levels;
  forEachElement(window, "<scan", ">", [&](std::string_view tag) {
    // The search text "<scan" also matches longer element names; only a blank, tab or line end
    // behind it makes it a scan.
    if (!tag.starts_with("<scan ") && !tag.starts_with("<scan\n") && !tag.starts_with("<scan\t") &&
        !tag.starts_with("<scan\r"))
      return true;
    std::optional<std::string_view> centroided = XMLElementSearch::attributeValue(tag, "centroided", false);
    std::optional<bool> declared;
    // Without the attribute the declaration stays empty rather than false, so the level can still
    // be settled by a later scan, the header or the points.
    if (centroided) declared = *centroided == "1" || *centroided == "true";
    levels.take(levelOfTag(tag, "msLevel"), declared);
    return !levels.complete();
  });
  bool processingSaysCentroided = false;
  forEachElement(headerOf(head, "<scan"), "<dataProcessing", ">", [&](std::string_view tag) {
    // One processing step that says so is enough; steps without the attribute do not take it back.
    processingSaysCentroided = processingSaysCentroided || tag.find("centroided=\"1\"") != absent;
    return true;
  });
  return levels.decided(processingSaysCentroided, [window] {
    // Fragment scans may stand inside the scan of their MS1 spectrum: the piece begins at a scan of
    // the top level.
    return samplesOfWindow(window, "mzXML", {"msLevel=\"1\"", "msLevel=\"2\""}, "<scan ",
                           std::make_unique<MZXMLParserSpectrumExtractor>());
  });
}

CentroidFlags CentroidCharacteristics::ofMZDataText(std::string_view head, std::string_view window) {
  LevelDeclarations levels;
  forEachElement(window, "<spectrum ", "</spectrumDesc>", [&](std::string_view spectrum) {
    // The level is an attribute of this inner element, while the kind of data is looked for in the
    // whole description; a spectrum without the element is passed over.
    const std::size_t instrument = spectrum.find("<spectrumInstrument");
    if (instrument != absent) {
      const std::string_view tag = spectrum.substr(instrument, spectrum.find('>', instrument) - instrument);
      // The quotes belong to the searched texts, so only a complete attribute value matches and
      // not a word within a longer one.
      levels.take(levelOfTag(tag, "msLevel"), firstDeclaration(spectrum, "\"discrete\"", "\"continuous\""));
    }
    return !levels.complete();
  });
  const std::string_view header = headerOf(head, "<spectrumList");
  const std::size_t processing = header.find("<dataProcessing");
  // The search starts at the processing element, so the term does not count when it stands only
  // earlier in the header.
  const bool processingSaysCentroided =
      processing != absent && header.find("CentroidMassSpectrum", processing) != absent;
  return levels.decided(processingSaysCentroided, [window] {
    return samplesOfWindow(window, "mzData", {"<spectrum "}, "<spectrum ",
                           std::make_unique<MZDataParserSpectrumExtractor>());
  });
}

// The three file functions differ only in the text function they hand to ofFile. An empty answer
// means that the file's text could not be had; a text that declares nothing still yields flags.
std::optional<CentroidFlags> CentroidCharacteristics::ofMZMLFile(const std::filesystem::path& path,
                                                                 std::size_t windowBytes) {
  return ofFile(path, windowBytes, &ofMZMLText);
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZXMLFile(const std::filesystem::path& path,
                                                                  std::size_t windowBytes) {
  return ofFile(path, windowBytes, &ofMZXMLText);
}

std::optional<CentroidFlags> CentroidCharacteristics::ofMZDataFile(const std::filesystem::path& path,
                                                                   std::size_t windowBytes) {
  return ofFile(path, windowBytes, &ofMZDataText);
}

}  // namespace tessivane
