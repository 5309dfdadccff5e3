// The analysis of chosen search result files: the type, where the hits lie and whether fragment ion
// lists make a file importable, on real files, read whole and in small windows alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

// Runs the analysis over sample files and over texts written on the spot, and checks the
// dictionary it returns: type, importability, positions of the hits, fragment ions and the reason
// for a refusal. The helpers unwrap that dictionary and turn missing entries into marker values,
// so that a comparison fails with a readable message. Two tests repeat their cases with default
// limits and with tiny windows, because the result must not depend on where a window ends. The
// reference defined here is made up: it is passed in and expected back unchanged.
const Value fileReference(Value::Dictionary{{"path", "/chosen"}, {"device", 1}, {"inode", 2}});

// Gives "<absent>" both for a missing key and for a value that is not a string, which lets a test
// also demand that an entry is missing.
std::string text(const Value::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || found->second.stringValue() == nullptr) return "<absent>";
  return *found->second.stringValue();
}

// Gives -1 for a missing key and -2 for an entry that is not an integer. Both are negative and
// cannot be mistaken for a byte position.
std::int64_t number(const Value::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return -1;
  return found->second.integerValue().value_or(-2);
}

Value::Dictionary analysed(const std::filesystem::path& path, const SearchResultFileAnalysis::Limits& limits) {
  std::optional<Value::Dictionary> dictionary =
      SearchResultFileAnalysis::analyzeSearchResultFile(path, fileReference, limits);
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. After a
  // failure the empty dictionary lets the caller go on.
  EXPECT_TRUE(dictionary.has_value()) << path;
  return dictionary.value_or(Value::Dictionary{});
}

// Windows so small that every tag search crosses many of them.
SearchResultFileAnalysis::Limits smallWindows() { return {.typeBytes = 300, .windowBytes = 160, .overlapBytes = 100}; }

TEST(SearchResultFileAnalysis, RecognisesRealFilesWholeAndInWindows) {
  struct Case {
    const char* file;
    std::string_view type;
    std::string_view importable;
    std::int64_t startOfHits;
    std::int64_t endOfHits;
  };
  // A position of -1 means that it is not checked, not that the entry must be missing. The
  // positions count from the start of the file: 1150 and 2871 lie far beyond a window of 160
  // bytes, so an offset within a window would not match.
  const Case cases[] = {
      {"mascot/MascotXMLFile_test_1.mascotXML", Keys::mascotXML, Keys::yes, 1150, 2871},
      {"mascot/MascotXMLFile_test_no_header.mascotXML", Keys::mascotXML, Keys::yes, -1, -1},
      {"mascot/MascotXMLFile_test_query_zero.mascotXML", Keys::mascotXML, Keys::yes, 1150, 2871},
      {"mascot/IDFileConverter_1_input1.mascotXML", Keys::mascotXML, Keys::no, -1, -1},
      {"mzid/MzIdentML_XLMS_unlabelled.mzid", Keys::mzIdentML, Keys::yes, 10435, 28502},
      {"mzid/test_peaks.mzid", Keys::mzIdentML, Keys::no, -1, -1},
      {"massdata/DTAFile_test.dta", Keys::unrecognized, Keys::no, -1, -1},
  };
  for (const SearchResultFileAnalysis::Limits& limits : {SearchResultFileAnalysis::Limits{}, smallWindows()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " in windows of " + std::to_string(limits.windowBytes));
      std::filesystem::path path = testing::testDataPath(c.file);
      Value::Dictionary dictionary = analysed(path, limits);
      EXPECT_EQ(text(dictionary, Keys::typeOfData), c.type);
      EXPECT_EQ(text(dictionary, Keys::importable), c.importable);
      // The name is expected without its extension, as "MascotXMLFile_test_1".
      EXPECT_EQ(text(dictionary, Keys::fileName), path.stem().string());
      EXPECT_EQ(dictionary.at(std::string(Keys::fileURLData)), fileReference);
      // For an unrecognised file nothing is demanded of the fragment ion entry or the positions.
      if (c.type == Keys::unrecognized) continue;
      // In these cases importability hangs on the fragment ions alone, so the one expectation
      // follows from the other.
      EXPECT_EQ(text(dictionary, Keys::fragmentIonsFound), c.importable == Keys::yes ? Keys::found : Keys::notFound);
      if (c.startOfHits >= 0) {
        EXPECT_EQ(number(dictionary, Keys::bytePositionOfStartOfHits), c.startOfHits);
      }
      if (c.endOfHits >= 0) {
        EXPECT_EQ(number(dictionary, Keys::bytePositionOfEndOfHits), c.endOfHits);
      }
    }
  }
  // The range is a location and a length, not two ends: 39 and 22 cover the characters from 39 up
  // to, but not including, 61.
  Value::Dictionary mascot = analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"), {});
  EXPECT_EQ(mascot.at(std::string(Keys::textRangeOfTypeIdentifier)),
            Value(Value::Dictionary{{"location", 39}, {"length", 22}}));
}

class SearchResultFileAnalysisOfTexts : public ::testing::Test {
protected:
  std::filesystem::path write(const std::string& contents) {
    // The counter gives each text its own file. The tests build their whole case array before
    // analysing any of it, so a shared name would leave only the last contents.
    return writeNamed("file" + std::to_string(++count_) + ".xml", contents);
  }
  // For texts whose file name is part of the case, such as "evidence.txt".
  std::filesystem::path writeNamed(const std::string& name, const std::string& contents) {
    std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  testing::TemporaryFolder folder_{"analysis"};
  int count_ = 0;
};

TEST_F(SearchResultFileAnalysisOfTexts, FragmentIonListsDecideWhetherAMascotFileIsImportable) {
  // The root tag is in mixed case and must still be recognised as Mascot.
  const std::string head = "<?xml version=\"1.0\"?>\n<MASCOT_Search_Results>\n<hits>\n</hits>\n<queries>\n";
  // This list has 18 characters between its tags, the short one 8; the limit lies at 10.
  const std::string longList = "<StringIons1>100.5:20,200.25:30</StringIons1>\n";
  const std::string shortList = "<StringIons1>100.5:20</StringIons1>\n";
  std::string longerThanTheOverlap = "<StringIons1>";
  // Twelve parts of 9 characters make 108, more than the 100 bytes by which small windows overlap.
  // The overlap alone therefore cannot bring the whole list into one window.
  for (int ion = 0; ion < 12; ++ion) longerThanTheOverlap += "100.5:20,";
  longerThanTheOverlap += "</StringIons1>\n";
  struct Case {
    const char* what;
    std::string contents;
    std::string_view found;
  };
  // Two short lists are not added up: 8 and 8 remain two lists below the limit. The 40 blanks
  // place the long list at bytes 111 to 245, across the end of a 160-byte window that starts with
  // the file. The unclosed list has 24 characters, but without its end tag it does not count.
  const Case cases[] = {
      {"only lists of 10 characters or fewer", head + shortList + shortList, Keys::notFound},
      {"one long list, the last of the file", head + shortList + longList, Keys::found},
      {"a long list cut by every window boundary", head + std::string(40, ' ') + longerThanTheOverlap, Keys::found},
      {"a list that never closes", head + "<StringIons1>100.5:20,200.25:30,300:1", Keys::notFound},
      {"no queries at all", head, Keys::notFound},
  };
  for (const Case& c : cases) {
    // Written once and analysed under both limits, so the windows are the sole difference between
    // the two results.
    std::filesystem::path path = write(c.contents);
    for (const SearchResultFileAnalysis::Limits& limits : {SearchResultFileAnalysis::Limits{}, smallWindows()}) {
      Value::Dictionary dictionary = analysed(path, limits);
      EXPECT_EQ(text(dictionary, Keys::typeOfData), Keys::mascotXML) << c.what;
      EXPECT_EQ(text(dictionary, Keys::fragmentIonsFound), c.found)
          << c.what << " in windows of " << limits.windowBytes;
    }
  }
}

TEST_F(SearchResultFileAnalysisOfTexts, FilesThatCannotBeReadAreNotImportable) {
  std::filesystem::path empty = write("");
  Value::Dictionary emptyFile = analysed(empty, {});
  EXPECT_EQ(text(emptyFile, Keys::typeOfData), Keys::unrecognized);
  EXPECT_EQ(text(emptyFile, Keys::importable), Keys::no);
  // A folder still yields a dictionary, but one without a type, whereas the empty file above is
  // given the type "unrecognized".
  Value::Dictionary folder = analysed(folder_.path(), {});
  EXPECT_EQ(text(folder, Keys::importable), Keys::no);
  EXPECT_EQ(text(folder, Keys::typeOfData), "<absent>");
  // A type tag past the first bytes does not count.
  Value::Dictionary late = analysed(write(std::string(300, ' ') + "<MzIdentML>"), {});
  // With the default limits, 300 blanks are enough to push the tag out of the part searched for a
  // type.
  EXPECT_EQ(text(late, Keys::typeOfData), Keys::unrecognized);
}

// Every file that cannot be imported says why; an importable one says nothing. Files in code pages
// are importable, an encoding the XML reader does not know is not, nor is the draft 1.0 of mzIdentML.
TEST_F(SearchResultFileAnalysisOfTexts, NotImportableFilesSayWhy) {
  // Put into each mzIdentML text below, so that missing fragment ions cannot be the reason for a
  // refusal. An empty element suffices.
  const std::string ionType = "<IonType index=\"1\" charge=\"1\"></IonType>";
  // The lone byte E9 is a letter in Cp1252 but not valid UTF-8. The texts that declare UTF-8
  // contain it too, and are still expected to be refused for their root element or version.
  auto mzIdentML = [&](std::string_view encoding, std::string_view root) {
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n" + std::string(root) +
           "\n<DBSequence id=\"DB1\"><cvParam name=\"protein description\" value=\"Prot\xe9ine kinase\"/></DBSequence>" +
           ionType + "</MzIdentML>";
  };
  const std::string mzIdentMLRoot =
      "<MzIdentML id=\"x\" version=\"1.1.0\" xmlns=\"http://psidev.info/psi/pi/mzIdentML/1.1\">";
  // The first list is long enough to count as fragment ions, so the encoding is left to be named.
  // The text also lacks the end tag of its root, yet the expected reason is the encoding.
  const std::string mascotWithIons = "<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<mascot_search_results>\n<hits>"
                                     "</hits><queries><StringIons1>100.5:20,200.25:30</StringIons1>"
                                     "<StringIons1>1:1</StringIons1></queries>";
  const std::string mascotCutInItsFirstPeakList = [] {
    std::ifstream in(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Keeps the 13 characters of the tag and 7 of the list behind it. The sample must contain the
    // tag for the cut to fall there.
    return whole.substr(0, whole.find("<StringIons1>") + 20);
  }();
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string_view importable;
    std::string reason;
  };
  // Where several reasons could apply, the cases fix which one is given. The cut Mascot file has
  // no complete peak list, but is reported as cut short. The draft has version 1.0.0, but is
  // refused for the spelling of its root element. The version is read in single quotes and after a
  // line break, and without a version attribute it is taken from the end of the namespace.
  const Case cases[] = {
      {"Mascot without peak lists", testing::testDataPath("mascot/IDFileConverter_1_input1.mascotXML"), Keys::no,
       "No fragment ions in this file: it was exported without the query peak lists."},
      {"Mascot cut short in its first peak list", write(mascotCutInItsFirstPeakList), Keys::no,
       "The file is cut short: it ends before the end tag </mascot_search_results> of its document."},
      {"mzIdentML without IonType", testing::testDataPath("mzid/test_peaks.mzid"), Keys::no,
       "No fragment ions in this file: its identifications carry no fragment ion annotation (IonType)."},
      {"mzIdentML 1.2", testing::testDataPath("mzid/MzIdentML_XLMS_unlabelled.mzid"), Keys::yes, ""},
      {"a peak list", testing::testDataPath("massdata/DTAFile_test.dta"), Keys::no,
       "It is neither a Mascot XML nor an mzIdentML file."},
      {"a lone msms.txt", testing::testDataPath("maxquant/TMT_subset/msms.txt"), Keys::no,
       "It is a single table of a MaxQuant result: choose the folder \"txt\" that holds the tables instead."},
      {"another MaxQuant table", writeNamed("evidence.txt", "Sequence\tRaw file\tScan number\nPEPTIDE\tr1\t12\n"),
       Keys::no, "It is a single table of a MaxQuant result: choose the folder \"txt\" that holds the tables instead."},
      {"an empty file", write(""), Keys::no, "The file is empty."},
      {"Windows code page", write(mzIdentML("Cp1252", mzIdentMLRoot)), Keys::yes, ""},
      {"unreadable encoding", write(mzIdentML("Shift_JIS", mzIdentMLRoot)), Keys::no,
       "Its XML declaration names the encoding \"Shift_JIS\", which cannot be read."},
      {"unreadable Mascot encoding", write(mascotWithIons), Keys::no,
       "Its XML declaration names the encoding \"IBM037\", which cannot be read."},
      {"draft 1.0", write(mzIdentML("UTF-8", "<mzIdentML id=\"x\" version=\"1.0.0\" "
                                             "xmlns=\"http://psidev.info/psi/pi/mzIdentML/1.0\">")),
       Keys::no,
       "Its root element \"mzIdentML\" is not that of mzIdentML 1.1 or 1.2 (\"MzIdentML\"): it is probably the "
       "draft 1.0, and only versions 1.1 and 1.2 are read."},
      {"version 1.0", write(mzIdentML("UTF-8", "<MzIdentML\n  version='1.0.2'>")), Keys::no,
       "It is an mzIdentML document of version \"1.0.2\", and only versions 1.1 and 1.2 are read."},
      {"version in the namespace", write(mzIdentML("UTF-8", "<MzIdentML xmlns=\"http://psidev.info/psi/pi/mzIdentML/1.0\">")),
       Keys::no, "It is an mzIdentML document of version \"1.0\", and only versions 1.1 and 1.2 are read."},
      {"a folder", folder_.path(), Keys::no, "The file could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value::Dictionary dictionary = analysed(c.path, {});
    EXPECT_EQ(text(dictionary, Keys::importable), c.importable);
    // An empty reason in a case demands that the entry be missing, not that it be an empty string.
    // Other reasons are compared in full, so a change of wording must be made here too.
    EXPECT_EQ(text(dictionary, Keys::notImportableReason), c.reason.empty() ? "<absent>" : c.reason);
  }
}

}  // namespace
}  // namespace tessivane
