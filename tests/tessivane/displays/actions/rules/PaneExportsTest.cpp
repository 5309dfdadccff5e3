// The panes' exports: which member each pane class answers with, the suggested names, and the
// report of the lists' folder export.
#include "tessivane/displays/actions/rules/PaneExports.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using PaneExports::Format;

// These tests pin the lookup tables and text rules behind exporting from a pane. A pane class and
// a format select a member, which carries the entity to export and the messages around the save; a
// combination without a member yields an empty optional. The entity in turn gives a kind, and kind
// and object name form the suggested file name. The last test covers the separate report of a
// folder export, which is chosen from the cancel flag, the file count and the list of errors.
TEST(PaneExports, SubclassesAndPeptidePanesTakeTheMembersTheyInherit) {
  struct Case {
    std::string_view paneClass;
    Format format;
    std::string_view entity;  // empty: no export
    std::string_view panelMessage;
    std::string_view successMessage;
  };
  // The message texts are compared literally. The last three rows have no member: having one
  // format does not imply the others, as the chromatogram map exports ruvXML but not ruvTxt.
  const Case cases[] = {
      {"ProteinGroupPeptide_Display", Format::ruvXML, "ProteinGroup", "Save the Protein Group in xml format",
       "Protein Group successfully as ruvXML-file exported."},
      {"DatabaseSearchPeptide_Display", Format::ruvTxt, "DatabaseSearchResult",
       "Save the Database Search Result in ruvTxt format", "Database Search successfully as ruvTxt-file exported."},
      {"DatabaseSearchJoinPeptide_Display", Format::ruvXML, "DatabaseSearchJoin",
       "Save the Database Search Group in xml format", "Database Search Group successfully as ruvXML-file exported."},
      // The norm group pane: its own ruvXML texts, the ion group's ruvTxt texts.
      {"NormGroup_Display", Format::ruvXML, "IonGroup", "Save the Normalisation Ion Group in xml format",
       "Norm Ion Group successfully as ruvXML-file exported."},
      {"NormGroup_Display", Format::ruvTxt, "IonGroup", "Save the Ion Group in ruvTxt format",
       "Ion Group successfully as ruvTxt-file exported."},
      {"MolecularMarkerSet_Display", Format::ruvTxt, "MolecularMarkerGroup", "Save the Marker Group in ruvTxt format",
       "Molecular Marker Group successfully as ruvTxt-file exported."},
      {"FragSpectrum_Display", Format::text, "SpectrumSingle", "Save the spectrum in txt format", ""},
      {"ChromSpectrum_Display", Format::ruvXML, "SpectrumSingle", "Save the spectrum in xml format",
       "Spectrum successfully as ruvXML-file exported."},
      {"ChromatogramMap_Display", Format::ruvXML, "Chromatogram", "Save the chromatogram in xml format",
       "Chromatogram successfully as ruvXML-file exported."},
      {"ChromatogramMap_Display", Format::ruvTxt, "", "", ""},
      {"IonGroup_Display", Format::text, "", "", ""},
      {"ChromatogramGroup_Display", Format::ruvXML, "", "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<PaneExports::Member> member = PaneExports::member(c.paneClass, c.format);
    // An empty entity marks a row that expects no member, and the loop moves on before anything is
    // dereferenced.
    if (c.entity.empty()) {
      EXPECT_FALSE(member) << c.paneClass;
      continue;
    }
    // ASSERT stops the whole test here, because the lines below read through the optional.
    ASSERT_TRUE(member) << c.paneClass;
    EXPECT_EQ(member->entity, c.entity) << c.paneClass;
    EXPECT_EQ(member->panelMessage, c.panelMessage) << c.paneClass;
    EXPECT_EQ(member->successMessage, c.successMessage) << c.paneClass;
  }
}

TEST(PaneExports, EveryMemberHasAFileTypeAFailureTextAndAnEntityWithAKind) {
  // Walks the complete table, so a newly added member is checked without a new row here.
  for (const PaneExports::Member& member : PaneExports::members()) {
    EXPECT_EQ(member.fileType, member.format == Format::ruvXML ? "ruvXML" : member.format == Format::ruvTxt ? "ruvTxt" : "txt")
        << member.paneClass;
    // The prefix ends in "a" so that it fits both "a" and "an" before the name of the object.
    EXPECT_TRUE(member.failureMessage.starts_with("An error occurred when trying to save a")) << member.paneClass;
    EXPECT_FALSE(PaneExports::kindOfEntity(member.entity).empty()) << member.entity;
  }
  // The kind is spelled with a z while the norm group pane's save message has an s; both spellings
  // are expected as they are.
  EXPECT_EQ(PaneExports::kindOfEntity("NormIonGroup"), "Normalization Ion Group");
  EXPECT_EQ(PaneExports::failureReason("disk full"), "Reason: disk full");
}

TEST(PaneExports, SuggestedNamesAreOneSafeFileName) {
  EXPECT_EQ(PaneExports::suggestedFileName("Protein Group", "Sample A"), "Protein Group-Sample A");
  EXPECT_EQ(PaneExports::suggestedFileName("Normalization Ion Group", "x"), "Normalization Ion Group-x");
  // Slash, backslash and colon each become one dash, while dots stay: "../a/b\c:d" turns into
  // "..-a-b-c-d", which no longer contains a path separator.
  EXPECT_EQ(PaneExports::suggestedFileName("Ion Group", "../a/b\\c:d"), "Ion Group-..-a-b-c-d");
  // The dash is written even when the kind is empty, so the result does not begin with the dot of
  // the object's name.
  EXPECT_EQ(PaneExports::suggestedFileName("", ".hidden"), "-.hidden");
  // The explicit length 5 keeps the zero byte and the c after it; without it the string would end
  // at "b". Newline and zero byte are each replaced by a dash.
  EXPECT_EQ(PaneExports::suggestedFileName("K", std::string("a\nb\0c", 5)), "K-a-b-c");
  // The limit covers the whole name, including the kind and the dash, not just the object's part.
  EXPECT_LE(PaneExports::suggestedFileName("K", std::string(1000, 'n')).size(), 200U);
}

TEST(PaneExports, TheFolderReportSaysCancelledCountedOrWhatFailed) {
  const std::vector<std::string> none;
  const std::vector<std::string> one{"disk full"};
  const std::vector<std::string> two{"a", "b"};
  struct Case {
    bool cancelled;
    std::int64_t files;
    // Points at the vectors above, which must therefore outlive the table.
    const std::vector<std::string>* errors;
    bool listsErrors;
    std::string_view message;
    std::string_view informative;
  };
  // A cancel wins over errors: with one error recorded the report still only says that the export
  // was cancelled. Otherwise no error gives the count, even for 0 files, and one error is quoted
  // in the text. Two errors leave both texts empty and set listsErrors, which tells the caller to
  // show the list instead.
  const Case cases[] = {
      {false, 3, &none, false, "3 xml-files successfully exported.", ""},
      {false, 0, &none, false, "0 xml-files successfully exported.", ""},
      {true, 2, &one, false, "The xml export operation was cancelled.", ""},
      {false, 2, &one, false, "While exporting xml-files an error occurred.", "Error: disk full"},
      {false, 0, &two, true, "", ""},
  };
  for (const Case& c : cases) {
    const PaneExports::FolderReport report = PaneExports::folderReport(c.cancelled, c.files, *c.errors);
    EXPECT_EQ(report.listsErrors, c.listsErrors) << c.message;
    EXPECT_EQ(report.message, c.message);
    EXPECT_EQ(report.informativeText, c.informative);
  }
  EXPECT_EQ(PaneExports::selectionLine(3), "3 objects selected");
}

}  // namespace
}  // namespace tessivane
