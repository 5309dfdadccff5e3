// The alerts that end the File menu's imports: the text tables' summaries with their counts,
// errors, cancellation and failed saves, and the ruvXML and ruvTxt results with their object lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/ErrorDomains.h"
#include "tessivane/application/ImportSummary.h"

namespace tessivane {
namespace {

using Outcome = ImportSummary::TextTableOutcome;
using Table = ImportSummary::TextTable;

// All errors made here share one domain and one code, so a difference between two expected texts
// can only come from the messages or their number.
Error importError(std::string message) { return Error(std::string(tessivaneErrorDomain), 57, std::move(message)); }

TEST(ImportSummary, TextTables) {
  struct Case {
    const char* what;
    Table table;
    // Rows name only the fields they need; the others keep their defaults, so {} is an import that
    // read no file, was not cancelled and met no error.
    Outcome outcome;
    // The number of files chooses the wording: 0 gives "No ... was imported", 1 the singular, and
    // 2 or more the plural.
    std::string message;
    // The number of groups appears here only from two files on: 1 file with 250 entries reads "250
    // ions imported.", while 2 files with 7 read "2 ion groups with 7 ions imported".
    std::string informative;
    // True in the rows where at least one file was read and nothing spoiled the result: no
    // cancellation, no failed save and, for markers and proteins, no error. An error does not
    // count against ion groups.
    bool announces;
  };
  const Error saveFailure = importError("disk full");
  // Rows with several conditions at once set their precedence. Cancellation wins over files
  // already read and over errors, as in "cancelled markers"; a failed save wins over the success
  // text, as in "proteins not saved". A single error is quoted after "\rError: ", while two or
  // more change the message to "Several errors" and none of them is quoted.
  const Case cases[] = {
      {"250 ions of one file", Table::ionGroups, {.files = 1, .entries = 250}, "Ion group successfully imported",
       "250 ions imported.", true},
      {"two ion groups", Table::ionGroups, {.files = 2, .entries = 7}, "The ion groups were successfully imported.",
       "2 ion groups with 7 ions imported", true},
      {"no ion group", Table::ionGroups, {}, "No ion group was imported.", "", false},
      {"the ion window reads no errors", Table::ionGroups, {.files = 1, .entries = 3, .errors = {importError("x")}},
       "Ion group successfully imported", "3 ions imported.", true},
      {"cancelled ions", Table::ionGroups, {.cancelled = true, .files = 1, .entries = 3},
       "The import of ion groups was cancelled.", "", false},
      {"ions not saved", Table::ionGroups, {.files = 1, .entries = 3, .saveError = saveFailure},
       "Error when importing chromatographic ions. The store could not be saved.", "Reason: disk full", false},
      {"one marker group", Table::markerGroups, {.files = 1, .entries = 4, .subEntries = 9},
       "Molecular marker group successfully imported", "4 markers with 9 fragment ions imported.", true},
      {"three marker groups", Table::markerGroups, {.files = 3, .entries = 4, .subEntries = 9},
       "The molecular marker groups were successfully imported.",
       "3 marker groups with 4 markers and 9 fragment ions imported", true},
      {"no marker group", Table::markerGroups, {}, "No molecular marker group was imported.", "", false},
      {"one marker error", Table::markerGroups, {.files = 1, .errors = {importError("line 3 is odd")}},
       "An error occurred when importing molecular markers.",
       "The imported molecular group might be corrupted and should be deleted.\rError: line 3 is odd", false},
      {"marker errors", Table::markerGroups, {.errors = {importError("a"), importError("b")}},
       "Several errors occurred when importing molecular markers.",
       "The imported molecular group might be corrupted and should be deleted.", false},
      {"cancelled markers", Table::markerGroups, {.cancelled = true, .errors = {importError("a")}},
       "The import of molecular marker groups was cancelled.", "", false},
      {"markers not saved", Table::markerGroups, {.files = 1, .saveError = saveFailure},
       "Error when importing molecular markers. The store could not be saved.", "Reason: disk full", false},
      {"one protein group", Table::proteinGroups, {.files = 1, .entries = 2, .subEntries = 5},
       "Protein group successfully imported", "2 proteins with 5 peptides imported.", true},
      {"two protein groups", Table::proteinGroups, {.files = 2, .entries = 2, .subEntries = 5},
       "The protein groups were successfully imported.", "2 protein groups with 2 proteins and 5 peptides imported",
       true},
      {"no protein group", Table::proteinGroups, {}, "No protein group was imported.", "", false},
      {"one protein error", Table::proteinGroups, {.files = 1, .errors = {importError("no first line")}},
       "An error occurred when importing proteins.",
       "The imported protein group might be corrupted and should be deleted.\rError: no first line", false},
      {"protein errors", Table::proteinGroups, {.errors = {importError("a"), importError("b")}},
       "Several errors occurred when importing proteins.",
       "The imported protein group might be corrupted and should be deleted.", false},
      {"cancelled proteins", Table::proteinGroups, {.cancelled = true}, "The import of protein groups was cancelled.",
       "", false},
      {"proteins not saved", Table::proteinGroups, {.files = 2, .entries = 2, .saveError = saveFailure},
       "Error when importing proteins. The store could not be saved.", "Reason: disk full", false},
  };
  // The checks do not stop the test, so one wrong row does not hide the rows after it; the name of
  // the case is added to each failure.
  for (const Case& c : cases) {
    const ImportSummary summary = ImportSummary::forTextTable(c.table, c.outcome);
    EXPECT_EQ(summary.messageText, c.message) << c.what;
    EXPECT_EQ(summary.informativeText, c.informative) << c.what;
    EXPECT_EQ(summary.announcesNewObjects, c.announces) << c.what;
    // Only a failed save is a warning. Errors in the files that were read leave the alert
    // informational, even where the text advises deleting the group.
    EXPECT_EQ(summary.style, c.outcome.saveError ? ReportStyle::warning : ReportStyle::informational) << c.what;
  }
  // The log line is the alert's two texts joined by a space: "... could not be saved." and
  // "Reason: disk full".
  EXPECT_EQ(ImportSummary::saveFailureLogLine(Table::proteinGroups, &saveFailure),
            "Error when importing proteins. The store could not be saved. Reason: disk full");
  // Without an error the reason is left off completely, with no trailing space or empty "Reason:".
  EXPECT_EQ(ImportSummary::saveFailureLogLine(Table::ionGroups, nullptr),
            "Error when importing chromatographic ions. The store could not be saved.");
}

TEST(ImportSummary, RuvXMLCountsTheChosenFiles) {
  struct Case {
    const char* what;
    bool cancelled;
    // The number of files the user chose, which can differ from the number of objects that came
    // out of them: one row has 2 files and 3 names.
    std::size_t chosen;
    // Names are put between quotation marks as they are; quotes inside a name are not escaped, as
    // "B \"quoted\"" shows.
    std::vector<std::string> names;
    std::vector<Error> errors;
    std::string message;
    std::string informative;
  };
  // The chosen files give the count, with one exception: a single imported name makes the text say
  // "One xml-file" although 2 were chosen. With no name or with three names, 2 chosen files stay
  // "2 xml-files". Cancellation hides both the name and the error of its row.
  const Case cases[] = {
      {"two files, one object", false, 2, {"Run 1"}, {}, "One xml-file successfully imported\rImported Object:\r\t\"Run 1\"",
       ""},
      {"two files, no names", false, 2, {}, {}, "2 xml-files successfully imported.", ""},
      {"three names", false, 2, {"A", "B \"quoted\"", "C"}, {},
       "2 xml-files successfully imported.\rImported Objects:\r\t\"A\"\r\t\"B \"quoted\"\"\r\t\"C\"", ""},
      {"cancelled", true, 2, {"A"}, {importError("x")}, "The xml import operation was cancelled.", ""},
      {"one error", false, 1, {}, {importError("The file \"x\" could not be read.")},
       "While importing xml-files an error occurred.", "Error: The file \"x\" could not be read."},
  };
  for (const Case& c : cases) {
    const ImportSummary summary = ImportSummary::forRuvXML(c.cancelled, c.chosen, c.names, c.errors);
    EXPECT_EQ(summary.messageText, c.message) << c.what;
    EXPECT_EQ(summary.informativeText, c.informative) << c.what;
    // Informational holds for the row with an error too; unlike the text tables, nothing here
    // raises the style to a warning.
    EXPECT_EQ(summary.style, ReportStyle::informational) << c.what;
  }
  // Several errors: the alert of the error list, nothing else.
  const std::vector<Error> errors{importError("first"), importError("second")};
  // The name "A" is passed along to show that an object which did arrive does not turn two errors
  // into a success text.
  const ImportSummary several = ImportSummary::forRuvXML(false, 2, {"A"}, errors);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(several.messageText.rfind("Several errors ocurred", 0), 0u) << several.messageText;
  EXPECT_NE(several.messageText.find("importing xml-files"), std::string::npos);
  // The list numbers the errors from 1, in the order in which they were passed. Only fragments are
  // compared, so the rest of the wording is left open.
  EXPECT_NE(several.informativeText.find("1. first"), std::string::npos);
  EXPECT_NE(several.informativeText.find("2. second"), std::string::npos);
}

TEST(ImportSummary, RuvTxtCountsTheImportedNamesWithTheirEntities) {
  struct Case {
    const char* what;
    bool cancelled;
    // There is no number of chosen files here: the count in the message is the number of these
    // objects, so an empty list gives "0 ruvTxt files".
    std::vector<ImportSummary::ImportedObject> objects;
    std::vector<Error> errors;
    std::string message;
    std::string informative;
  };
  // An object with an entity is listed as entity, colon and quoted name; one with an empty entity
  // shows the quoted name alone, without a colon. In the row with line breaks, the tab, the \r and
  // the \n each become one space, so "a\tb\r\nc" turns into "a b  c" with two spaces before the c.
  // Kept as they are, they would look like the "\r\t" that separates the entries of the list.
  const Case cases[] = {
      {"nothing and no error", false, {}, {}, "0 ruvTxt files successfully imported.", ""},
      {"one object", false, {{"Markers", "MolecularMarkerGroup"}}, {},
       "One ruvTxt file successfully imported.\rImported Object:\r\tMolecularMarkerGroup: \"Markers\"", ""},
      {"two names and one ID", false, {{"Ions", "IonGroup"}, {"Lost", ""}}, {},
       "2 ruvTxt files successfully imported.\rImported Objects:\r\tIonGroup: \"Ions\"\r\t\"Lost\"", ""},
      {"tabs and line breaks of a name stay on its line", false, {{"a\tb\r\nc", ""}, {"d", ""}}, {},
       "2 ruvTxt files successfully imported.\rImported Objects:\r\t\"a b  c\"\r\t\"d\"", ""},
      {"cancelled", true, {{"A", ""}}, {}, "The ruvTxt import operation was cancelled.", ""},
      {"one error", false, {{"A", ""}}, {importError("Error after import of an ruvTxt file.")},
       "While importing ruvTxt-files an error occurred.", "Error: Error after import of an ruvTxt file."},
  };
  for (const Case& c : cases) {
    const ImportSummary summary = ImportSummary::forRuvTxt(c.cancelled, c.objects, c.errors);
    EXPECT_EQ(summary.messageText, c.message) << c.what;
    EXPECT_EQ(summary.informativeText, c.informative) << c.what;
  }
  const std::vector<Error> errors{importError("first"), importError("second")};
  // No object is passed, so the errors alone must lead to the error list and not to the text for 0
  // files.
  const ImportSummary several = ImportSummary::forRuvTxt(false, {}, errors);
  EXPECT_NE(several.messageText.find("importing ruvTxt-files"), std::string::npos);
  EXPECT_NE(several.informativeText.find("2. second"), std::string::npos);
}

}  // namespace
}  // namespace tessivane
