// XML reading speed on a generated 100 MB mzML-like document: our parser next to expat's bare
// callbacks, so that the cost of the layer on top shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>

#include <expat.h>

#include "platform/core/Base64.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane {
namespace {

// Both parsers read one generated text, built on first use and kept for the process, and each run
// adds elements and text bytes to a fresh tally, so the counting costs the same and the difference
// lies in the parsing layers. The last benchmark uses a small document of its own with one huge
// start tag. The size here, 104,857,600 bytes, is a lower bound: whole spectra are appended until
// it is reached.
constexpr std::size_t documentBytes = std::size_t{100} << 20;

// The same peaks go into both arrays, so spectra differ only in index, id and time. Index 1 gives
// "scan=2" and "0.370000", as std::to_string writes six decimals.
std::string spectrumElement(int index, const std::string& peaks) {
  std::string text = "    <spectrum index=\"" + std::to_string(index) + "\" id=\"scan=" + std::to_string(index + 1) +
                     "\" defaultArrayLength=\"200\">\n";
  text += "      <cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"1\"/>\n";
  text += "      <cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" value=\"" +
          std::to_string(index * 0.37) + "\" unitCvRef=\"UO\" unitAccession=\"UO:0000010\"/>\n";
  for (const char* array : {"m/z array", "intensity array"}) {
    text += "      <binaryDataArray encodedLength=\"" + std::to_string(peaks.size()) + "\">\n";
    text += "        <cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\" value=\"\"/>\n";
    text += std::string("        <cvParam cvRef=\"MS\" name=\"") + array + "\" value=\"\"/>\n";
    text += "        <binary>" + peaks + "</binary>\n      </binaryDataArray>\n";
  }
  return text + "    </spectrum>\n";
}

// The benchmarks call this before their timed loops, which keeps the generation out of the
// figures.
const std::string& document() {
  static const std::string text = [] {
    // 200 values of 8 bytes match defaultArrayLength="200"; the 1600 bytes become 2136 Base64
    // characters.
    Data bytes(200 * 8);
    // A fixed pattern, cut to the low byte (7, 138, 13, ...), makes every run parse the same text.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    std::string peaks = encodeBase64(bytes);
    std::string result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mzML>\n  <spectrumList>\n";
    result.reserve(documentBytes + 4096);
    for (int index = 0; result.size() < documentBytes; ++index) result += spectrumElement(index, peaks);
    return result + "  </spectrumList>\n</mzML>\n";
  }();
  return text;
}

struct Tally {
  std::size_t elements = 0;
  std::size_t textBytes = 0;
};

void XMLCALL rawStart(void* data, const XML_Char*, const XML_Char**) { ++static_cast<Tally*>(data)->elements; }
void XMLCALL rawEnd(void*, const XML_Char*) {}
// Expat may split one text run over several calls, so lengths are added up and the total does not
// depend on where it splits.
void XMLCALL rawCharacters(void* data, const XML_Char*, int length) {
  static_cast<Tally*>(data)->textBytes += static_cast<std::size_t>(length);
}

// Feeds the document in pieces of state.range(0) bytes; 0 hands it over in one call.
void BM_ExpatRawCallbacks(benchmark::State& state) {
  const std::string& text = document();
  // XML_Parse takes its length as an int, so INT_MAX is the largest piece; the document is shorter
  // and goes over in one call. With 1 << 20 it takes 101 calls, the last one short.
  const auto piece = static_cast<std::size_t>(state.range(0) > 0 ? state.range(0) : INT_MAX);
  for (auto _ : state) {
    Tally tally;
    // A parser that has been given its final piece takes no more input, so each iteration makes
    // its own, and its creation and release are timed too.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &tally);
    XML_SetElementHandler(parser, rawStart, rawEnd);
    XML_SetCharacterDataHandler(parser, rawCharacters);
    for (std::size_t offset = 0; offset < text.size(); offset += piece) {
      std::size_t size = std::min(piece, text.size() - offset);
      // The final flag makes expat report a document that ends too early.
      bool last = offset + size == text.size();
      if (XML_Parse(parser, text.data() + offset, static_cast<int>(size), last) != XML_STATUS_OK) state.SkipWithError("parse failed");
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(tally);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ExpatRawCallbacks)->Arg(1 << 20)->Arg(0)->Unit(benchmark::kMillisecond);

struct TallyHandler : XMLParserHandler {
  void startElement(XMLParser&, std::string_view, const XMLAttributes&) override { ++tally.elements; }
  void characters(XMLParser&, std::string_view text) override { tally.textBytes += text.size(); }
  Tally tally;
};

void BM_XMLParser(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    TallyHandler handler;
    XMLParser parser(handler);
    // The whole text goes over in one call, so the closest expat figure is the one with argument
    // 0.
    if (!parser.parseBytes(text)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(handler.tally);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_XMLParser)->Unit(benchmark::kMillisecond);

// A 16 MiB attribute value handed over in 4 KiB pieces, as a reader of a window of a file may do.
// Expat reads an unfinished token again with every call; the parser holds small pieces back, so
// this should take about as long as one big piece (state.range(0) = 0).
void BM_XMLParserUnfinishedTokenInPieces(benchmark::State& state) {
  // The markup adds 9 bytes to the 16 MiB value, so 4096-byte pieces make 4097 calls and the tag
  // closes only in the last, 9 bytes long.
  static const std::string text = "<r a=\"" + std::string(std::size_t{16} << 20, 'x') + "\"/>";
  const auto piece = static_cast<std::size_t>(state.range(0) > 0 ? state.range(0) : text.size());
  for (auto _ : state) {
    TallyHandler handler;
    XMLParser parser(handler);
    for (std::size_t offset = 0; offset < text.size(); offset += piece)
      if (!parser.parseChunk(std::string_view(text).substr(offset, piece))) state.SkipWithError("parse failed");
    // parseChunk is given no end mark, so finish must follow the last piece to end the document.
    if (!parser.finish()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(handler.tally);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_XMLParserUnfinishedTokenInPieces)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
