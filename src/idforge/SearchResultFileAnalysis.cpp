// SearchResultFileAnalysis - the type of a chosen search result file and where its parts lie.
#include "idforge/SearchResultFileAnalysis.h"

#include <algorithm>

#include <fmt/format.h>
#include <string>
#include <system_error>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/FileWindows.h"
#include "idforge/MZIdentDocumentVersion.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantTextFile.h"
#include "platform/io/FileByteRange.h"
#include "platform/core/PeerText.h"
#include "platform/text/AsciiSearch.h"
#include "platform/xml/XMLDocumentEnd.h"
#include "platform/xml/XMLEncodings.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

// The hits and ion tags are matched exactly, case included, while the type tags are matched
// without regard to ASCII case.
constexpr std::string_view hitsStartTag = "<hits>";
constexpr std::string_view hitsEndTag = "</hits>";
constexpr std::string_view ionListStartTag = "<StringIons1>";
constexpr std::string_view ionListEndTag = "</StringIons1>";
// Counted in bytes between the two tags, spaces included: "1.0 2.0 3.0" has 11 and counts, a
// content of 10 does not.
constexpr std::size_t shortestIonList = 11;
// Left open without ">", so that a start tag with attributes matches too.
constexpr std::string_view ionTypeStartTag = "<IonType";
constexpr std::string_view ionTypeEndTag = "</IonType>";
// How much of the file, from the root's "<", holds the root's start tag with its attributes.
constexpr std::size_t rootStartTagBytes = 8192;
// A text table whose header has this column is a table of a MaxQuant result.
constexpr std::string_view maxQuantRawFileColumn = "Raw file";

constexpr std::string_view emptyFileReason = "The file is empty.";
constexpr std::string_view unreadableFileReason = "The file could not be read.";
constexpr std::string_view unrecognizedFileReason = "It is neither a Mascot XML nor an mzIdentML file.";
constexpr std::string_view maxQuantTableReason =
    "It is a single table of a MaxQuant result: choose the folder \"txt\" that holds the tables instead.";
constexpr std::string_view mascotCutShortReason =
    "The file is cut short: it ends before the end tag </mascot_search_results> of its document.";
constexpr std::string_view mascotWithoutIonsReason =
    "No fragment ions in this file: it was exported without the query peak lists.";
constexpr std::string_view mzIdentWithoutIonsReason =
    "No fragment ions in this file: its identifications carry no fragment ion annotation (IonType).";

// A type and the place of its tag, in bytes from the start of the file. Location and length both
// stay 0 when no tag was found, so typeOfData has to be asked before location is used.
struct TypeTag {
  std::string_view typeOfData;
  std::size_t location = 0;
  std::size_t length = 0;
};

// The entries that every analysis begins with. The stem drops the last extension only, so
// "run.mzid.xml" is named "run.mzid"; a path without a stem gets no name entry at all.
Value::Dictionary fileDictionary(const std::filesystem::path& path, const Value& fileURLData) {
  Value::Dictionary dictionary{{std::string(Keys::fileURLData), fileURLData}};
  if (!path.stem().empty()) dictionary.emplace(std::string(Keys::fileName), path.stem().string());
  return dictionary;
}

// Takes the overload that reports through an error code, so that an unreachable file gives none
// instead of an exception. None is not the same as 0, which is an empty file.
std::optional<std::uint64_t> fileSizeOf(const std::filesystem::path& path) {
  std::error_code error;
  std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The Mascot tag wins wherever it stands, even behind an mzIdentML tag. For a start of `<?xml
// version="1.0"?><MzIdentML` the result is mzIdentML with location 21 and length 10.
TypeTag typeTagOf(std::string_view start) {
  std::size_t mascot = findIgnoringAsciiCase(start, SearchResultFileAnalysis::mascotTypeTag);
  if (mascot != std::string_view::npos)
    return TypeTag{Keys::mascotXML, mascot, SearchResultFileAnalysis::mascotTypeTag.size()};
  std::size_t mzIdentML = findIgnoringAsciiCase(start, SearchResultFileAnalysis::mzIdentMLTypeTag);
  if (mzIdentML != std::string_view::npos)
    return TypeTag{Keys::mzIdentML, mzIdentML, SearchResultFileAnalysis::mzIdentMLTypeTag.size()};
  return TypeTag{Keys::unrecognized};
}

// The type tag in the first bytes of the file; unrecognised when they cannot be read.
TypeTag typeTagOfFile(const std::filesystem::path& path, const SearchResultFileAnalysis::Limits& limits) {
  // The whole tag must lie within typeBytes: with the default of 300, the 22 bytes of the Mascot
  // tag must begin at byte 278 or earlier. Reading from offset 0 makes the found location an
  // offset in the file as well.
  Expected<std::string> start = readFileByteRange(path, 0, limits.typeBytes);
  if (!start) return TypeTag{Keys::unrecognized};
  return typeTagOf(*start);
}

Value rangeValue(const TypeTag& tag) {
  return Value::Dictionary{{std::string(Keys::rangeLocation), static_cast<std::int64_t>(tag.location)},
                           {std::string(Keys::rangeLength), static_cast<std::int64_t>(tag.length)}};
}

// The last argument is how far one window starts behind the one before: 50,000,000 - 100 =
// 49,999,900 by default. The subtraction is unsigned, so overlapBytes must be smaller than
// windowBytes. The overlap must also be longer than the searched tags, or a tag cut by the end of
// one window would not be whole in the next.
FileWindows windowsOf(const std::filesystem::path& path, std::uint64_t size,
                      const SearchResultFileAnalysis::Limits& limits) {
  return FileWindows(path, size, limits.windowBytes, limits.windowBytes - limits.overlapBytes);
}

// A position that was not found leaves its key out, so that it cannot be taken for offset 0.
void setPositions(Value::Dictionary& dictionary, std::optional<std::uint64_t> start, std::optional<std::uint64_t> end) {
  if (start) dictionary.insert_or_assign(std::string(Keys::bytePositionOfStartOfHits), static_cast<std::int64_t>(*start));
  if (end) dictionary.insert_or_assign(std::string(Keys::bytePositionOfEndOfHits), static_cast<std::int64_t>(*end));
}

// Sets importable from the ion lists alone. Call it before setNotImportable, which may then turn a
// "yes" into a "no"; in the other order the refusal would be overwritten while its reason stayed.
void setFound(Value::Dictionary& dictionary, bool found) {
  dictionary.insert_or_assign(std::string(Keys::fragmentIonsFound), found ? Keys::found : Keys::notFound);
  dictionary.insert_or_assign(std::string(Keys::importable), found ? Keys::yes : Keys::no);
}

// Replaces an importable entry already set but leaves fragmentIonsFound as it is, so a file can
// hold ion lists and still be refused.
void setNotImportable(Value::Dictionary& dictionary, std::string_view reason) {
  dictionary.insert_or_assign(std::string(Keys::importable), Keys::no);
  dictionary.insert_or_assign(std::string(Keys::notImportableReason), std::string(reason));
}

// Why the XML of the file cannot be read: an encoding that the XML reader does not know.
std::optional<std::string> unreadableEncoding(const std::filesystem::path& path,
                                              const SearchResultFileAnalysis::Limits& limits) {
  // A start that cannot be read gives no reason here, and neither does a file that declares no
  // encoding: only a declared encoding that is not readable refuses the file.
  Expected<std::string> start = readFileByteRange(path, 0, limits.typeBytes);
  if (!start) return std::nullopt;
  std::optional<std::string> encoding = XMLEncodings::declaredEncoding(*start);
  if (!encoding || XMLEncodings::isReadable(*encoding)) return std::nullopt;
  // The name comes out of the file, so it is quoted before it goes into a message.
  return fmt::format("Its XML declaration names the encoding {}, which cannot be read.", quotedPeerText(*encoding));
}

// Why a file cut short cannot be imported: a cut in the queries leaves lists missing, and the
// reason is the cut, not the lists.
std::optional<std::string> cutShort(const std::filesystem::path& path) {
  Expected<void> whole = XMLDocumentEnd::checkFile(path);
  if (whole) return std::nullopt;
  // Only malformed input means that the document's end is missing; another error means that the
  // check itself failed, and reporting a cut file would then mislead the user.
  if (!whole.error().is(Error::Code::malformedInput)) return std::string(unreadableFileReason);
  return std::string(mascotCutShortReason);
}

// Why the mzIdentML import would not read the document: its root element or version.
std::optional<std::string> unreadMZIdentVersion(const std::filesystem::path& path, std::size_t rootLocation) {
  // rootLocation is the file offset of the root's "<", as typeTagOf found it. When these bytes
  // cannot be read, no refusal is given.
  Expected<std::string> startTag = readFileByteRange(path, rootLocation, rootStartTagBytes);
  if (!startTag) return std::nullopt;
  return MZIdentDocumentVersion::refusalOfStartTag(*startTag);
}

// A table of a MaxQuant result folder: named as one of the tables the import reads, or with the
// raw file column that MaxQuant's tables of identifications have.
bool isMaxQuantTable(const std::filesystem::path& path) {
  // The name is compared with its extension and settles the matter without opening the file; only
  // other names lead to a look at the header.
  std::string name = path.filename().string();
  for (const MaxQuantFolderAnalysis::RequiredFile& required : MaxQuantFolderAnalysis::requiredFiles())
    if (equalsIgnoringAsciiCase(name, required.name)) return true;
  Expected<std::vector<std::string>> found =
      MaxQuantTextFile::checkFileForColumnHeaders(path, {std::string(maxQuantRawFileColumn)});
  // A file whose header cannot be checked does not count as a table, so the caller falls back to
  // the general reason.
  return found && !found->empty();
}

}  // namespace

// Chooses the analysis by the type tag. The dictionary begun here serves only the files that
// neither analysis takes; the Mascot and mzIdentML analyses each build their own from the same
// path and reference.
std::optional<Value::Dictionary> SearchResultFileAnalysis::analyzeSearchResultFile(const std::filesystem::path& path,
                                                                                   const Value& fileURLData,
                                                                                   const Limits& limits) {
  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  std::error_code error;
  std::optional<std::uint64_t> size = fileSizeOf(path);
  // A missing file or a directory ends here, before any bytes are read, with a reason but no
  // typeOfData entry. is_regular_file answers false on an error, so the error code needs no look
  // of its own.
  if (!std::filesystem::is_regular_file(path, error) || !size) {
    setNotImportable(dictionary, unreadableFileReason);
    return dictionary;
  }
  TypeTag tag = typeTagOfFile(path, limits);
  if (tag.typeOfData == Keys::mascotXML) return analyzeMascotSearchResultFile(path, fileURLData, limits);
  if (tag.typeOfData == Keys::mzIdentML) return analyzeMZIdentMLSearchResultFile(path, fileURLData, limits);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::unrecognized);
  // An empty file holds no tag and so counts as unrecognised, but gets its own reason; the table
  // check is not run for it.
  if (*size == 0) setNotImportable(dictionary, emptyFileReason);
  else setNotImportable(dictionary, isMaxQuantTable(path) ? maxQuantTableReason : unrecognizedFileReason);
  return dictionary;
}

// Finds the hits, then looks for ion lists behind them, and last decides whether one of the
// reasons against an import applies.
std::optional<Value::Dictionary> SearchResultFileAnalysis::analyzeMascotSearchResultFile(
    const std::filesystem::path& path, const Value& fileURLData, const Limits& limits) {
  std::optional<std::uint64_t> size = fileSizeOf(path);
  if (!size) return std::nullopt;
  FileWindows windows = windowsOf(path, *size, limits);
  std::optional<std::uint64_t> start = windows.findFirst(hitsStartTag, 0, *size, FileWindows::Case::exact);
  std::optional<std::uint64_t> end;
  if (start) {
    end = windows.findFirst(hitsEndTag, *start, *size, FileWindows::Case::exact);
    // The end is the offset just behind the tag: a "</hits>" found at 1000 gives 1007.
    if (end) *end += hitsEndTag.size();
  }
  // The search begins behind the hits, which spares reading them again. Without an end tag it
  // begins at the start of the hits, and without hits at byte 0.
  bool found = holdsFragmentIonList(windows, end.value_or(start.value_or(0)));

  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::mascotXML);
  dictionary.insert_or_assign(std::string(Keys::textRangeOfTypeIdentifier), rangeValue(typeTagOfFile(path, limits)));
  setPositions(dictionary, start, end);
  setFound(dictionary, found);
  // Only the first reason that applies is reported. The cut comes before the missing lists,
  // because it may be what removed them, and it refuses the file even when lists were found.
  if (std::optional<std::string> encoding = unreadableEncoding(path, limits)) setNotImportable(dictionary, *encoding);
  else if (std::optional<std::string> cut = cutShort(path)) setNotImportable(dictionary, *cut);
  else if (!found) setNotImportable(dictionary, mascotWithoutIonsReason);
  return dictionary;
}

// Works like the Mascot analysis, but the range runs from the first IonType element to the last
// one, and the start tag alone shows that there are fragment ions.
Value::Dictionary SearchResultFileAnalysis::analyzeMZIdentMLSearchResultFile(const std::filesystem::path& path,
                                                                            const Value& fileURLData,
                                                                            const Limits& limits) {
  std::optional<std::uint64_t> size = fileSizeOf(path);
  if (!size) return {};
  FileWindows windows = windowsOf(path, *size, limits);
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  if (*size > 0) start = windows.findFirst(ionTypeStartTag, 0, *size, FileWindows::Case::exact);
  if (start) {
    // Searching for the last end tag makes the range cover all elements between: a first start tag
    // at 2000 and a last end tag at 90000 give 2000 to 90010.
    end = windows.findLast(ionTypeEndTag, *start, FileWindows::Case::exact);
    if (end) *end += ionTypeEndTag.size();
  }

  Value::Dictionary dictionary = fileDictionary(path, fileURLData);
  dictionary.insert_or_assign(std::string(Keys::typeOfData), Keys::mzIdentML);
  TypeTag tag = typeTagOfFile(path, limits);
  dictionary.insert_or_assign(std::string(Keys::textRangeOfTypeIdentifier), rangeValue(tag));
  setPositions(dictionary, start, end);
  // No end tag is needed for this: a file with a start but no end still counts as holding fragment
  // ions.
  setFound(dictionary, start.has_value());
  std::optional<std::string> version;
  // This method can be called directly for a file without the tag; the location would then be 0
  // and not that of a root element, so the version is left unchecked.
  if (tag.typeOfData == Keys::mzIdentML) version = unreadMZIdentVersion(path, tag.location);
  // The encoding is reported before the version and the version before missing ions, so the user
  // first reads what prevents reading the document at all.
  if (std::optional<std::string> encoding = unreadableEncoding(path, limits)) setNotImportable(dictionary, *encoding);
  else if (version) setNotImportable(dictionary, *version);
  else if (!start) setNotImportable(dictionary, mzIdentWithoutIonsReason);
  return dictionary;
}

// Every element whose end lies in the window that holds its start counts. An element that a window
// cuts is looked at again from its start in the next window; one longer than a whole window holds
// more than enough characters.
bool SearchResultFileAnalysis::holdsFragmentIonList(const FileWindows& windows, std::uint64_t from) {
  bool found = false;
  std::uint64_t offset = from;
  std::size_t windowBytes = 0;
  while (offset < windows.fileSize() && !found) {
    std::optional<std::size_t> cut;
    // The range of one byte asks for the window at offset alone, because this loop chooses the
    // next offset itself. The window's size is kept for the test for the end of the file below.
    bool read = windows.visit(offset, offset + 1, [&](std::string_view text, std::uint64_t) {
      windowBytes = text.size();
      std::size_t at = 0;
      while (!found) {
        std::size_t open = text.find(ionListStartTag, at);
        if (open == std::string_view::npos) break;
        std::size_t content = open + ionListStartTag.size();
        std::size_t close = text.find(ionListEndTag, content);
        if (close == std::string_view::npos) {
          // The element is still open at the window's end. Its place is remembered, and all
          // elements before it have been looked at by now.
          cut = open;
          break;
        }
        // The end tag is searched from content on, so the difference cannot fall below zero.
        found = close - content >= shortestIonList;
        at = close + ionListEndTag.size();
      }
      return true;
    });
    // A window that cannot be read ends the search without a find. So does the window that reaches
    // the end of the file, where an element still open stays uncounted.
    if (!read || found || offset + windowBytes >= windows.fileSize()) break;
    // The element begins the window and does not end in it. Starting again at its place would not
    // move offset, and the loop would never end.
    if (cut && *cut == 0) return true;
    std::uint64_t advance = windows.advanceBytes();
    // The next window starts no later than the cut element, and no further than the overlap
    // permits. With windows of 1000 bytes and an advance of 900, a cut at 400 moves offset by 400;
    // a cut at 950 moves it by 900, and the element then stands at 50.
    offset += cut ? std::min<std::uint64_t>(*cut, advance) : advance;
  }
  return found;
}

}  // namespace tessivane
