// ResidueLibrary: opening, saving and copying library files, bad files, watching residues (codes,
// terminal groups, changes), the standard tables and sequences.
#include "numerics/chemistry/ResidueLibrary.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "numerics/chemistry/ResidueLibraryFile.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/core/ValueCodec.h"
#include "platform/io/FileReference.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace file = residue_library_file;
using ::testing::ElementsAre;

std::vector<std::string> codesOf(const auto& residues) {
  std::vector<std::string> codes;
  for (const auto& residue : residues) codes.push_back(residue->code().value_or("<none>"));
  return codes;
}

std::shared_ptr<Residue> residueWithCode(std::string code, float monoisotopic = 0) {
  auto residue = std::make_shared<Residue>();
  residue->setCode(std::move(code));
  residue->setMonoisotopicMass(monoisotopic);
  return residue;
}

// Binary mode keeps the bytes unchanged on every platform. The stream is a temporary, so the file
// is flushed and closed when the statement ends and can be opened right after the call.
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class ResidueLibraryTest : public ::testing::Test {
protected:
  // Declared first, so the folder exists before the defaults and the library are given paths in
  // it, and it is destroyed after both.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  RecordingReportSink alerts;
  ResidueLibrary library{folder.path() / "data", defaults, alerts};
  std::vector<std::string> messages;
  // The messages are collected in the order they arrive. Loops that open several libraries share
  // this list and clear it before each opening.
  ResidueLibrary::UserNotification notification = [this](const std::string& message) { messages.push_back(message); };

  // The expected path, built by hand and without creating anything; it does not ask the library,
  // so a wrong folder in the library shows up as a difference.
  std::filesystem::path libraryFolder() const { return folder.path() / "data" / "ResidueLibraries"; }
  std::filesystem::path defaultLibraryFile() const { return libraryFolder() / "ResidueLibrary.aaLibrary"; }

  // Writes beside the data folder and not into the library folder, so opening such a file also
  // involves copying it. The contents are encoded as given, which lets tests leave out entries or
  // store unreadable ones.
  std::filesystem::path writeLibraryFile(std::string_view name, const Value::Dictionary& contents) {
    const std::filesystem::path path = folder.path() / name;
    writeBytes(path, file::encodeContents(contents));
    return path;
  }

  // Resolves the file reference stored in the defaults. Nothing stored and a reference that cannot
  // be read both give nullopt. The path is canonical, so compare it with
  // std::filesystem::canonical(...): a temporary folder reached through a symbolic link would
  // otherwise not match.
  std::optional<std::filesystem::path> rememberedLibrary() const {
    std::optional<Value> stored = defaults.objectForKey("ResidueLibrary");
    if (!stored) return std::nullopt;
    Expected<FileReference> reference = FileReference::fromValue(*stored);
    return reference ? std::optional(reference->canonicalPath()) : std::nullopt;
  }
};

TEST_F(ResidueLibraryTest, DefaultLibraryHoldsTheStandardTablesAndIsCopiedIntoTheFolder) {
  library.openDefaultLibrary(notification);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(library.residues().size(), 20u);
  EXPECT_THAT(codesOf(library.modifiedResidues()), ElementsAre("Kubi", "Mox", "Spho", "Tpho"));
  const std::shared_ptr<ModifiedResidue>& oxidation = library.modifiedResidues()[1];
  // Compares pointers, not values: an edit of methionine in the library has to reach the modified
  // residue that is based on it.
  EXPECT_EQ(oxidation->basedUpon(), library.residues()[14]) << "bases are the library's own residues";
  // The mass of a modified residue is the base plus its delta, added as floats and widened
  // afterwards. Adding the two as doubles could give other last bits and fail this exact
  // comparison.
  EXPECT_EQ(oxidation->monoisotopicMass(), static_cast<double>(131.0405f + 15.99491f));
  EXPECT_THAT(codesOf(library.nTerminalResidues()), ElementsAre("", "Ace"));
  EXPECT_TRUE(library.nTerminalResidues()[0]->active());
  EXPECT_FALSE(library.nTerminalResidues()[1]->active()) << "one active group per end";
  // The literal is a double without suffix. A value that had passed through float would not equal
  // it.
  EXPECT_EQ(library.cTerminalResidues()[0]->averageMass(), 17.00734) << "kept in double precision";
  EXPECT_EQ(library.libraryFileURL(), defaultLibraryFile());
  EXPECT_TRUE(std::filesystem::exists(defaultLibraryFile()));
  EXPECT_EQ(rememberedLibrary(), std::filesystem::canonical(defaultLibraryFile()));
  EXPECT_FALSE(library.hasChanges());
}

TEST_F(ResidueLibraryTest, SavedLibraryOpensWithItsEditsAndIsCopied) {
  library.openDefaultLibrary(notification);
  library.residues()[0]->setMonoisotopicMass(58.5f);
  // The standard table has 20 residues, so index 20 appends.
  library.insertObjectInResiduesAtIndex(residueWithCode("U", 150.95363f), 20);
  EXPECT_TRUE(library.hasChanges());
  // Lies outside the library folder, so that opening it below has to copy it in.
  const std::filesystem::path saved = folder.path() / "mine.aaLibrary";
  ASSERT_TRUE(library.saveToURL(saved));
  EXPECT_FALSE(library.hasChanges());
  EXPECT_EQ(library.libraryFileURL(), defaultLibraryFile()) << "saving does not change the file in use";

  // A second library on the same folder and defaults. It starts without the lists of the first, so
  // the edits it shows must come from the saved file.
  ResidueLibrary reopened(folder.path() / "data", defaults, alerts);
  reopened.openLibraryFileURLWithUserNotification(saved, notification);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(reopened.residues().size(), 21u);
  EXPECT_EQ(reopened.residues()[0]->monoisotopicMass(), static_cast<double>(58.5f));
  EXPECT_EQ(reopened.residues()[20]->code(), "U");
  // The link to the base survives the file as a link to the reopened library's own residue and not
  // to a separate copy of methionine.
  EXPECT_EQ(reopened.modifiedResidues()[1]->basedUpon(), reopened.residues()[14]);
  // The file in use is the copy in the library folder, under the name of the opened file; the
  // defaults remember that copy as well.
  EXPECT_EQ(reopened.libraryFileURL(), libraryFolder() / "mine.aaLibrary");
  EXPECT_EQ(rememberedLibrary(), std::filesystem::canonical(libraryFolder() / "mine.aaLibrary"));
  EXPECT_FALSE(reopened.hasChanges());
}

TEST_F(ResidueLibraryTest, FileThatIsNoLibraryOpensTheDefaultLibrary) {
  const Data archive = file::archivedResidues(ResidueLibrary::standardAminoAcids());
  struct Case {
    const char* what;
    std::function<std::filesystem::path()> makeFile;
  };
  // Each case fails at another stage: a dictionary without a required entry, readable data of the
  // wrong type, bytes in another format, and no file at all. The outcome is the same for each: one
  // message, then the default library.
  const Case cases[] = {
      {"no \"Termini\"",
       [&] { return writeLibraryFile("a.aaLibrary", {{"Standard Amino Acids", archive}, {"Modified Amino Acids", Data{}}}); }},
      {"a list, not a dictionary", [&] {
         const std::filesystem::path path = folder.path() / "b.aaLibrary";
         writeBytes(path, encodeCbor(Value(Value::Array{1, 2})));
         return path;
       }},
      {"text", [&] {
         const std::filesystem::path path = folder.path() / "c.aaLibrary";
         std::ofstream(path) << "<plist><dict/></plist>";
         return path;
       }},
      {"missing file", [&] { return folder.path() / "absent.aaLibrary"; }},
  };
  for (const Case& c : cases) {
    // A new library per case, so the 20 residues found afterwards cannot be left over from the
    // case before.
    ResidueLibrary fresh(folder.path() / "data", defaults, alerts);
    messages.clear();
    // The file is made here, inside the loop, because each case holds a function and not a path.
    fresh.openLibraryFileURLWithUserNotification(c.makeFile(), notification);
    EXPECT_THAT(messages, ElementsAre(std::string(ResidueLibrary::notALibraryMessage))) << c.what;
    EXPECT_EQ(fresh.residues().size(), 20u) << c.what;
    EXPECT_EQ(fresh.libraryFileURL(), defaultLibraryFile()) << c.what;
  }
}

TEST_F(ResidueLibraryTest, MissingBasesGiveUnbasedResidues) {
  auto methionine = residueWithCode("M", 131.0405f);
  auto oxidation = std::make_shared<ModifiedResidue>();
  oxidation->setCode("Mox");
  oxidation->setDeltaMassMonoisotopic(15.99491f);
  // Methionine is the base, yet the list of standard residues written below holds just G, so the
  // base cannot be found when the file is opened.
  oxidation->setBasedUpon(methionine);
  // The entry Termini must exist, but the lists inside it may be empty or absent: N-Terminus is
  // empty data here and C-Terminus is left out. Both open as empty lists without a message.
  const std::filesystem::path path = writeLibraryFile(
      "odd.aaLibrary",
      {{"Standard Amino Acids", file::archivedResidues(Residues{residueWithCode("G", 57.02146f)})},
       {"Modified Amino Acids", file::archivedResidues(ModifiedResidues{oxidation})},
       {"Termini", Value::Dictionary{{"N-Terminus", Data{}}}}});
  library.openLibraryFileURLWithUserNotification(path, notification);
  EXPECT_TRUE(messages.empty());
  EXPECT_THAT(codesOf(library.residues()), ElementsAre("G"));
  ASSERT_EQ(library.modifiedResidues().size(), 1u);
  EXPECT_EQ(library.modifiedResidues()[0]->basedUpon(), nullptr);
  // Without a base the mass is 0, although the delta of 15.99491 was stored: the delta alone is
  // not taken as a mass.
  EXPECT_EQ(library.modifiedResidues()[0]->monoisotopicMass(), 0.0);
  EXPECT_TRUE(library.nTerminalResidues().empty()) << "an empty list";
  EXPECT_TRUE(library.cTerminalResidues().empty()) << "no list";
}

// A library with a list that cannot be read would be installed as one without those residues: it
// is refused with the notification, and the default library opens. One case is a 66-byte library
// file whose list of residues is a 12-byte archive with a version of text that is no UTF-8:
// wording the error once ended the program.
TEST_F(ResidueLibraryTest, UnreadableEntriesRefuseTheLibrary) {
  const Data archive = file::archivedResidues(ResidueLibrary::standardAminoAcids());
  const Data invalidVersion{0xA1, 0x68, '$', 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x61, 0xFF};
  // All three top-level entries are present in each case, so the refusal comes from the content of
  // one entry and not from a missing key as in the test above.
  const struct {
    const char* what;
    Value::Dictionary contents;
  } cases[] = {
      {"bytes that are no archive",
       {{"Standard Amino Acids", archive},
        {"Modified Amino Acids", Data{}},
        {"Termini", Value::Dictionary{{"N-Terminus", Data{1, 2, 3}}}}}},
      {"a plain residue where groups belong",
       {{"Standard Amino Acids", archive},
        {"Modified Amino Acids", Data{}},
        {"Termini", Value::Dictionary{{"C-Terminus", archive}}}}},
      {"a list that is no data",
       {{"Standard Amino Acids", 7}, {"Modified Amino Acids", Data{}}, {"Termini", Value::Dictionary{}}}},
      {"an archive with a version of invalid text",
       {{"Standard Amino Acids", invalidVersion}, {"Modified Amino Acids", Data{}}, {"Termini", Value::Dictionary{}}}},
  };
  for (const auto& c : cases) {
    ResidueLibrary fresh(folder.path() / "data", defaults, alerts);
    messages.clear();
    const std::filesystem::path path = writeLibraryFile("unreadable.aaLibrary", c.contents);
    // The case is picked out by its text, so both strings must change together; otherwise the size
    // check is silently skipped.
    if (std::string_view(c.what) == "an archive with a version of invalid text") {
      ASSERT_EQ(std::filesystem::file_size(path), 66u);
    }
    fresh.openLibraryFileURLWithUserNotification(path, notification);
    EXPECT_THAT(messages, ElementsAre(std::string(ResidueLibrary::notALibraryMessage))) << c.what;
    EXPECT_EQ(fresh.residues().size(), 20u) << c.what;
    EXPECT_EQ(fresh.libraryFileURL(), defaultLibraryFile()) << c.what;
  }
}

TEST_F(ResidueLibraryTest, FileInTheFolderIsUsedWhereItLies) {
  library.openDefaultLibrary(notification);
  const std::filesystem::path inFolder = libraryFolder() / "kept.aaLibrary";
  ASSERT_TRUE(library.saveToURL(inFolder));
  // Taken before the opening. If opening the file replaced it by a copy of itself, this reference
  // would turn stale, although path and contents stayed the same.
  Expected<FileReference> before = FileReference::toFile(inFolder);
  ASSERT_TRUE(before);
  library.openLibraryFileURLWithUserNotification(inFolder, notification);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(before->isStale()) << "the file was not replaced";
  EXPECT_EQ(library.libraryFileURL(), inFolder);
  // The defaults point at the file where it lies, with no second copy under another name.
  EXPECT_EQ(rememberedLibrary(), before->canonicalPath());
}

TEST_F(ResidueLibraryTest, FailedCopyReportsAndLeavesWhatLayThere) {
  library.openDefaultLibrary(notification);
  const std::filesystem::path saved = folder.path() / "blocked.aaLibrary";
  ASSERT_TRUE(library.saveToURL(saved));
  const std::filesystem::path inTheWay = libraryFolder() / "blocked.aaLibrary";
  // A folder under the very name the copy needs. The file inside it shows whether the failed copy
  // removed anything on its way.
  std::filesystem::create_directories(inTheWay);
  std::ofstream(inTheWay / "keep.txt") << "keep";

  library.openLibraryFileURLWithUserNotification(saved, notification);
  EXPECT_THAT(messages, ElementsAre(std::string(ResidueLibrary::copyFailureMessage)));
  EXPECT_TRUE(std::filesystem::exists(inTheWay / "keep.txt"));
  // After a failed copy the file in use and the remembered one both stay with the default library,
  // so the next start does not look for a file that was not copied.
  EXPECT_EQ(library.libraryFileURL(), defaultLibraryFile());
  EXPECT_EQ(rememberedLibrary(), std::filesystem::canonical(defaultLibraryFile()));
}

TEST_F(ResidueLibraryTest, FolderThatCannotBeMadeFailsTheCopy) {
  // A plain file takes the name of the data folder, so no folder can be created below it. The
  // library was already constructed with this path; the obstacle matters only when the folder is
  // asked for.
  std::ofstream(folder.path() / "data") << "a file where the data library should be";
  EXPECT_EQ(library.residueLibraryFolder(), std::nullopt);
  library.openDefaultLibrary(notification);
  EXPECT_THAT(messages, ElementsAre(std::string(ResidueLibrary::copyFailureMessage)));
  EXPECT_EQ(library.residues().size(), 20u) << "the lists stay loaded";
  // Lists and file are separate here: the residues are loaded, but with no copy made there is no
  // file in use.
  EXPECT_EQ(library.libraryFileURL(), std::nullopt);
}

TEST_F(ResidueLibraryTest, ChangedCodesAreMadeUnique) {
  library.setResidues({residueWithCode("K"), residueWithCode("A"), residueWithCode("B"), residueWithCode("C")});
  // Clears the flag so that the check further down speaks of the changed codes and not of the list
  // set above.
  library.setHasChanges(false);
  library.residues()[1]->setCode("K");
  // K is taken by the first residue and K0 by the second, so the counter goes on to K1. Each
  // replacement reports one warning, hence two reports.
  library.residues()[2]->setCode("K");
  EXPECT_THAT(codesOf(library.residues()), ElementsAre("K", "K0", "K1", "C"));
  const std::vector<Report> reports = alerts.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].style, ReportStyle::warning);
  EXPECT_EQ(reports[0].messageText, "The code \"K\" can not be used.");
  EXPECT_EQ(reports[0].informativeText, "Codes must be unique and \"K\" is already in use. The code \"K0\" is used instead.");
  EXPECT_TRUE(library.hasChanges());

  library.insertObjectInResiduesAtIndex(residueWithCode("K"), 4);
  EXPECT_EQ(library.residues()[4]->code(), "K") << "only a change of a code is checked";
  library.setHasChanges(false);
  // An empty code is accepted as it is and adds no warning, but it still counts as a change.
  library.residues()[3]->setCode("");
  EXPECT_EQ(library.residues()[3]->code(), "");
  EXPECT_EQ(alerts.reports().size(), 2u);
  EXPECT_TRUE(library.hasChanges());
}

TEST_F(ResidueLibraryTest, CountingGoesOnWhenK0ToK99AreTaken) {
  Residues residues{residueWithCode("K")};
  // fmt rather than "K" + std::to_string(...): GCC 12 at -O2 and above reports that concatenation as
  // an overlapping copy (-Wrestrict), a known false positive.
  for (int counter = 0; counter < 100; ++counter) residues.push_back(residueWithCode(fmt::format("K{}", counter)));
  residues.push_back(residueWithCode("X"));
  library.setResidues(residues);
  // The local list shares its residues with the library, so a change made through it is seen and
  // corrected by the library.
  residues.back()->setCode("K");
  EXPECT_EQ(residues.back()->code(), "K100");
}

TEST_F(ResidueLibraryTest, OneActiveTerminalGroupPerEnd) {
  const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
  library.setNTerminalResidues(termini.nTerminus);
  library.setCTerminalResidues(termini.cTerminus);
  const auto& hydrogen = library.nTerminalResidues()[0];
  const auto& acetyl = library.nTerminalResidues()[1];
  // Activating one group switches off the other at the same end. The library does this by watching
  // its residues, so no call to the library is needed.
  acetyl->setActive(true);
  EXPECT_FALSE(hydrogen->active());
  EXPECT_EQ(library.activeNTerminalMass(), (MassValue{42.01056f, 42.03668f}));

  // The test does not activate this group, yet its insertion switches off the first one: a new
  // group starts out active.
  auto secondC = std::make_shared<ModifiedResidue>();
  library.insertObjectInCTerminalResiduesAtIndex(secondC, 1);
  EXPECT_FALSE(library.cTerminalResidues()[0]->active()) << "an active group entering the list";
  library.cTerminalResidues()[0]->setActive(true);
  EXPECT_FALSE(secondC->active());
  EXPECT_TRUE(acetyl->active()) << "the other end is left alone";

  acetyl->setActive(false);
  // With no active group at an end its mass is zero; switching off the active one does not bring
  // hydrogen back.
  EXPECT_EQ(library.activeNTerminalMass(), (MassValue{0, 0}));
}

TEST_F(ResidueLibraryTest, ListChangesAreObservedAndRemovedResiduesNoLongerWatched) {
  library.setResidues({residueWithCode("A"), residueWithCode("B")});
  std::vector<std::pair<ChangeKind, std::vector<std::size_t>>> changes;
  // The changes are copied into plain vectors so that they can be compared after the callback has
  // returned. The subscription is kept in a variable for as long as changes are to be observed.
  Subscription subscription = library.observe("_residues", [&](const Change& change) {
    changes.emplace_back(change.kind, std::vector<std::size_t>(change.indexes.begin(), change.indexes.end()));
  });
  std::shared_ptr<Residue> removed = library.residues()[0];
  library.removeObjectFromResiduesAtIndex(0);
  // After the removal the list holds only B, so index 1 appends C, and the observer is told the
  // index in the list as it stands then.
  library.insertObjectInResiduesAtIndex(residueWithCode("C"), 1);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::pair(ChangeKind::removal, std::vector<std::size_t>{0}));
  EXPECT_EQ(changes[1], std::pair(ChangeKind::insertion, std::vector<std::size_t>{1}));

  library.setHasChanges(false);
  removed->setName("edited");
  // The library has a C by now. The removed residue keeps this code all the same: it is neither
  // renamed nor counted as a change, because it is no longer watched.
  removed->setCode("C");
  EXPECT_FALSE(library.hasChanges());
  EXPECT_EQ(removed->code(), "C");
  // The residue that is still in the list shows the contrast: the same kind of edit sets the flag.
  library.residues()[0]->setName("edited");
  EXPECT_TRUE(library.hasChanges());
}

class ResidueLibrarySequenceTest : public ResidueLibraryTest {
protected:
  // The residues are set first, since the standard modified residues are based on residues of the
  // library. In the reverse order these bases would not be there yet.
  void SetUp() override {
    library.setResidues(ResidueLibrary::standardAminoAcids());
    library.setModifiedResidues(library.standardModifiedAA());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    library.setNTerminalResidues(termini.nTerminus);
    library.setCTerminalResidues(termini.cTerminus);
  }
};

TEST_F(ResidueLibrarySequenceTest, ParsesSequences) {
  library.residues()[0]->setActive(false);  // glycine
  struct Case {
    const char* sequence;
    std::vector<std::string> codes;
    bool error;
  };
  // What cannot be read is left out and the rest is kept: PEPXIDE gives P, E, P, I, D, E together
  // with an error. White space is skipped, codes are case-sensitive, and longer codes stand in
  // parentheses. A missing closing parenthesis at the end is accepted, but a stray one is an
  // error, as is a single-letter code in parentheses. GA fails on G because glycine was made
  // inactive above.
  const Case cases[] = {
      {"PEPTIDE", {"P", "E", "P", "T", "I", "D", "E"}, false},
      {"PEP(Mox)TIDE", {"P", "E", "P", "Mox", "T", "I", "D", "E"}, false},
      {"PEPXIDE", {"P", "E", "P", "I", "D", "E"}, true},
      {"()", {}, false},
      {"", {}, false},
      {"pep", {}, true},
      {" P E\r\nP\t", {"P", "E", "P"}, false},
      {"GA", {"A"}, true},
      {"(Ace)A", {"Ace", "A"}, false},
      {"A(Kubi", {"A", "Kubi"}, false},
      {"A(K)", {"A"}, true},
      {"A)", {"A"}, true},
  };
  for (const Case& c : cases) {
    ParsedSequence parsed = library.residuesFromSequence(c.sequence);
    EXPECT_EQ(codesOf(parsed.residues), c.codes) << c.sequence;
    EXPECT_EQ(parsed.error.has_value(), c.error) << c.sequence;
    // Every failing case carries the same domain and code, so callers can tell that something was
    // left out but not what.
    if (parsed.error) {
      EXPECT_EQ(parsed.error->domain(), "Tessivane_Error");
      EXPECT_EQ(parsed.error->code(), 78);
    }
  }
}

TEST_F(ResidueLibrarySequenceTest, ACodeStandsForTheFirstResidueThatHasItActiveOrNot) {
  // The second Z makes the code known; the first, inactive, is still the one the code stands for.
  Residues residues = ResidueLibrary::standardAminoAcids();
  const std::shared_ptr<Residue> first = residueWithCode("Z", 1.0f);
  first->setActive(false);
  residues.push_back(first);
  residues.push_back(residueWithCode("Z", 2.0f));
  library.setResidues(residues);
  // The other lists are emptied so that the code Z can come from the residues alone.
  library.setModifiedResidues({});
  library.setNTerminalResidues({});
  library.setCTerminalResidues({});

  const ParsedSequence parsed = library.residuesFromSequence("AZ");
  ASSERT_FALSE(parsed.error);
  ASSERT_EQ(parsed.residues.size(), 2u);
  // The masses 1 and 2 tell the two residues apart: 1 means that the first was taken.
  EXPECT_EQ(parsed.residues[1]->monoisotopicMass(), 1.0);
  EXPECT_FALSE(parsed.residues[1]->active());
}

TEST_F(ResidueLibrarySequenceTest, SequenceMassesAddWater) {
  const SequenceMass peptide = library.monoIsotopicMassFromSequence("PEPTIDE");
  // Summed in the order of the sequence and from float literals widened one by one, since the
  // comparison below is exact and another order could round differently.
  double expected = 0;
  for (float mass : {97.05276f, 129.04259f, 97.05276f, 101.04768f, 113.08406f, 115.02694f, 129.04259f})
    expected += static_cast<double>(mass);
  EXPECT_FALSE(peptide.error);
  EXPECT_EQ(peptide.mass, expected + 18.010565);
  // An empty sequence is one water and nothing else.
  EXPECT_EQ(library.averageMassFromSequence("").mass, 18.015);
  const SequenceMass partial = library.monoIsotopicMassFromSequence("GX");
  EXPECT_TRUE(partial.error);
  // Despite the error the mass is usable as far as the sequence was read: glycine plus water, with
  // X adding nothing. Callers have to look at the error to know that the sum is partial.
  EXPECT_EQ(partial.mass, static_cast<double>(57.02146f) + 18.010565);
}

TEST_F(ResidueLibrarySequenceTest, CodesDescriptorsAndSequenceStrings) {
  const ActiveCodes codes = library.activeCodes();
  EXPECT_EQ(codes.shortCodes.size(), 20u);
  // Longer codes come with their parentheses, ready to be put into a sequence. The groups with an
  // empty code are not listed, so no C-terminal group appears.
  EXPECT_THAT(codes.longCodes, ElementsAre("(Kubi)", "(Mox)", "(Spho)", "(Tpho)", "(Ace)"));
  // One descriptor can stand for several residues, here the phosphorylated serine and threonine,
  // so each name maps to a list.
  EXPECT_THAT(codesOf(library.modifiedResiduesDescriptors().at("Phospho (ST)")), ElementsAre("Spho", "Tpho"));
  EXPECT_THAT(codesOf(library.nTerminalDescriptors().at("Acetyl (Protein N-term)")), ElementsAre("Ace"));
  EXPECT_TRUE(library.cTerminalDescriptors().empty());
  EXPECT_THAT(codesOf(library.nTerminalResiduesWithCodes()), ElementsAre("Ace"));

  const Residues residues{library.residues()[0], library.modifiedResidues()[1], library.cTerminalResidues()[0]};
  // The C-terminal group adds nothing to the text, so the string holds two of the three residues:
  // single letters stand bare, longer codes in parentheses.
  EXPECT_EQ(ResidueLibrary::sequenceFromResidues(residues), "G(Mox)");
}

// A snapshot is the library as it stood when taken; later edits make new snapshots.
TEST_F(ResidueLibrarySequenceTest, SnapshotsKeepTheLibraryAsItStood) {
  const std::shared_ptr<const ResidueLibrarySnapshot> before = library.snapshot();
  const double glycine = before->monoIsotopicMassFromSequence("G").mass;

  // Changes a residue in place and not the list. A snapshot that shared its residues with the
  // library would change with it.
  library.residues()[0]->setMonoisotopicMass(100.0);  // glycine
  auto added = std::make_shared<ModifiedResidue>();
  added->setCode("Gx");
  added->setBasedUpon(library.residues()[0]);
  added->setDeltaMassMonoisotopic(1.0);
  library.insertObjectInModifiedResiduesAtIndex(added, 0);

  EXPECT_EQ(before->monoIsotopicMassFromSequence("G").mass, glycine);
  EXPECT_TRUE(before->residuesFromSequence("(Gx)").error) << "the old snapshot does not know the new code";
  const std::shared_ptr<const ResidueLibrarySnapshot> after = library.snapshot();
  EXPECT_EQ(after->monoIsotopicMassFromSequence("G").mass, 100.0 + 18.010565);
  ParsedSequence parsed = after->residuesFromSequence("(Gx)");
  ASSERT_FALSE(parsed.error);
  ASSERT_EQ(parsed.residues.size(), 1u);
  // The copied base has the edited mass of 100, and the delta of 1 is added to it.
  EXPECT_EQ(parsed.residues[0]->monoisotopicMass(), 101.0);
  auto* copy = dynamic_cast<ModifiedResidue*>(parsed.residues[0].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, added.get()) << "a snapshot answers copies";
  // The copy keeps a base of its own, so the mass of a modified residue can be computed from the
  // snapshot alone.
  EXPECT_EQ(copy->basedUpon()->code(), "G");

  library.residues()[0]->setMonoisotopicMass(57.02146);
  EXPECT_EQ(after->monoIsotopicMassFromSequence("G").mass, 100.0 + 18.010565) << "copies do not follow the library";
  // This mass was set as a double and comes back unrounded, unlike the standard table, whose
  // values are floats.
  EXPECT_EQ(library.monoIsotopicMassFromSequence("G").mass, static_cast<double>(57.02146) + 18.010565);
}

// Eight threads compute masses while the main thread edits residues and lists: every answer is
// that of a whole library before or after some edit.
TEST_F(ResidueLibrarySequenceTest, ReadersOnOtherThreadsSeeWholeLibraries) {
  const std::shared_ptr<Residue> glycine = library.residues()[0];
  const double water = 18.010565;
  // Both masses are whole numbers, so four of them add up without rounding and the readers can
  // compare exactly. A sum that mixed them, such as 3 * 50 + 60 = 210, matches neither 200 nor 240
  // and would be counted.
  const double light = 50.0;
  const double heavy = 60.0;
  glycine->setMonoisotopicMass(light);

  std::atomic<bool> stop{false};
  std::atomic<int> inconsistent{0};
  std::atomic<long> computed{0};
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 8; ++reader) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const double mass = library.monoIsotopicMassFromSequence("GGGG").mass;
        // Reading the mass anew for each letter could mix old and new values within one answer;
        // one library state per call cannot.
        if (mass != 4 * light + water && mass != 4 * heavy + water) ++inconsistent;
        const ParsedSequence parsed = library.residuesFromSequence("G(Mox)G");
        const std::size_t count = parsed.residues.size();
        // Either the modified residues are there, giving three residues and no error, or the list
        // is empty just then, giving two and an error. Any other pairing comes from a list that
        // was half changed.
        if (!(count == 3 && !parsed.error) && !(count == 2 && parsed.error)) ++inconsistent;
        ++computed;
      }
    });
  }
  // Goes on until there have been both 2000 edits and 1000 computations, so a slow start of the
  // threads cannot let the edits finish before the readers have run.
  for (int edit = 0; edit < 2000 || computed.load() < 1000; ++edit) {
    glycine->setMonoisotopicMass(edit % 2 == 0 ? heavy : light);
    if (edit % 10 == 0) {
      // Held as a copy of the list, because the next line empties the library's own. Between the
      // two calls the readers can meet a library that does not know Mox.
      const ModifiedResidues modified = library.modifiedResidues();
      library.setModifiedResidues({});
      library.setModifiedResidues(modified);
    }
  }
  // Must come before the joins: the readers loop until they see it. The counter is checked after
  // them, when no thread can add to it any more.
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(inconsistent.load(), 0);
}

}  // namespace
}  // namespace tessivane
