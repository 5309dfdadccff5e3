/*
 * Answers questions about pane exports from constant tables; it neither writes a file nor opens a
 * panel. member() finds the row for a pane class and format, climbing to base classes where
 * needed. The entity in that row can be turned by kindOfEntity into the kind that
 * suggestedFileName takes along with the object's name. The other functions build the texts for
 * failures and for the folder export. The tables are constexpr and hold views of string literals,
 * so the spans and views handed out stay valid for the whole run.
 */
#include "tessivane/displays/actions/rules/PaneExports.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "exchange/XMLExportFileName.h"

namespace tessivane::PaneExports {

namespace {

// The order of the rows is the menu order that exportItems() promises, so a new item goes where it
// should appear. Selectors are matched as text elsewhere, so the final colon is part of the name.
constexpr ExportItem exportItemTable[] = {
    {"Export as ruvXML...", "exportAsXML:"},
    {"Export as ruvTxt...", "exportAsRuvTxt:"},
    {"Export in txt Format...", "exportAsText:"},
    {"Export Protein Quantifications...", "saveProteinQuantitation:"},
    {"Export Peptide List...", "exportPeptideList:"},
    {"Export Protein Group...", "exportProteinGroup:"},
    {"Export as Mascot XML...", "exportMascotXMLFile:"},
    {"Export Precursor Ion List...", "exportDisplayedPrecursors:"},
};

// Pane class and format together are the key. The search takes the first match, so a second row
// with the same pair would never be found. The size is written out: one row too many does not
// compile, while a missing row leaves an empty one at the end. NormGroup_Display has only a ruvXML
// row of its own, as its ruvTxt export comes from IonGroup_Display.
constexpr std::array<Member, 19> memberTable{{
    {"ProteinGroup_Display", Format::ruvXML, "ProteinGroup", "Save the Protein Group in xml format", "ruvXML",
     "Protein Group successfully as ruvXML-file exported.", "An error occurred when trying to save a Protein Group as xml."},
    {"ProteinGroup_Display", Format::ruvTxt, "ProteinGroup", "Save the Protein Group in ruvTxt format", "ruvTxt",
     "Protein Group successfully as ruvTxt-file exported.", "An error occurred when trying to save a Protein Group as ruvTxt."},
    {"DatabaseSearch_Display", Format::ruvXML, "DatabaseSearchResult", "Save the Database Search Result in xml format", "ruvXML",
     "Database Search successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Database Search Result as xml."},
    {"DatabaseSearch_Display", Format::ruvTxt, "DatabaseSearchResult", "Save the Database Search Result in ruvTxt format",
     "ruvTxt", "Database Search successfully as ruvTxt-file exported.",
     "An error occurred when trying to save a Database Search Result as ruvTxt."},
    {"DatabaseSearchJoin_Display", Format::ruvXML, "DatabaseSearchJoin", "Save the Database Search Group in xml format",
     "ruvXML", "Database Search Group successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Database Search Group as xml."},
    {"DatabaseSearchJoin_Display", Format::ruvTxt, "DatabaseSearchJoin", "Save the Database Search Group in ruvTxt format",
     "ruvTxt", "Database Search Group successfully as ruvTxt-file exported.",
     "An error occurred when trying to save a Database Search Group as ruvTxt."},
    {"IonGroup_Display", Format::ruvXML, "IonGroup", "Save the Ion Group in xml format", "ruvXML",
     "Ion Group successfully as ruvXML-file exported.", "An error occurred when trying to save an Ion Group as xml."},
    {"IonGroup_Display", Format::ruvTxt, "IonGroup", "Save the Ion Group in ruvTxt format", "ruvTxt",
     "Ion Group successfully as ruvTxt-file exported.", "An error occurred when trying to save an Ion Group as ruvTxt."},
    {"NormGroup_Display", Format::ruvXML, "IonGroup", "Save the Normalisation Ion Group in xml format", "ruvXML",
     "Norm Ion Group successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Normalisation Ion Group as xml."},
    {"MarkerFragmentGroup_Display", Format::ruvXML, "MarkerFragmentGroup", "Save the Marker Fragment Group in xml format",
     "ruvXML", "Marker Fragment Group successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Marker Fragment Group as xml."},
    {"MarkerFragmentGroup_Display", Format::ruvTxt, "MarkerFragmentGroup", "Save the Fragment Group in ruvTxt format",
     "ruvTxt", "Marker Fragment Group successfully as ruvTxt-file exported.",
     "An error occurred when trying to save a Fragment Group as ruvTxt."},
    {"MolecularMarker_Display", Format::ruvXML, "MolecularMarkerGroup", "Save the Molecular Marker Group in xml format",
     "ruvXML", "Molecular Marker Group successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Molecular Marker Group as xml."},
    {"MolecularMarker_Display", Format::ruvTxt, "MolecularMarkerGroup", "Save the Marker Group in ruvTxt format", "ruvTxt",
     "Molecular Marker Group successfully as ruvTxt-file exported.",
     "An error occurred when trying to save a Marker Group as ruvTxt."},
    {"MolecularReference_Display", Format::ruvXML, "MolecularReferenceGroup",
     "Save the Molecular Reference Group in xml format", "ruvXML",
     "Molecular Reference Group successfully as ruvXML-file exported.",
     "An error occurred when trying to save a Molecular Reference Group as xml."},
    {"MolecularReference_Display", Format::ruvTxt, "MolecularReferenceGroup",
     "Save the Molecular Reference Group in ruvTxt format", "ruvTxt",
     "Molecular Reference Group successfully as ruvTxt-file exported.",
     "An error occurred when trying to save a Molecular Reference Group as ruvTxt."},
    {"ChromatogramMap_Display", Format::ruvXML, "Chromatogram", "Save the chromatogram in xml format", "ruvXML",
     "Chromatogram successfully as ruvXML-file exported.", "An error occurred when trying to save a chromatogram as xml."},
    {"Spectrum_Display", Format::ruvXML, "SpectrumSingle", "Save the spectrum in xml format", "ruvXML",
     "Spectrum successfully as ruvXML-file exported.", "An error occurred when trying to save a spectrum as xml."},
    {"Spectrum_Display", Format::ruvTxt, "SpectrumSingle", "Save the spectrum in ruvTxt format", "ruvTxt",
     "Spectrum successfully as ruvTxt-file exported.", "An error occurred when trying to save a spectrum as ruvTxt."},
    // The txt export writes the spectrum's ruvTxt document under a plain text file type, silently
    // when it succeeds.
    {"Spectrum_Display", Format::text, "SpectrumSingle", "Save the spectrum in txt format", "txt", "",
     "An error occurred when trying to save a spectrum as txt."},
}};

// The pane classes that take their bases' members where they have none of their own.
struct Inheritance {
  // The class that was asked for; a class without a row here has no base to try.
  std::string_view paneClass;
  // Tried next when paneClass has no member for the wanted format, even if it has one for another
  // format.
  std::string_view base;
};
// The peptide panes export the whole protein group, search result or search group of their pane.
constexpr std::array<Inheritance, 7> inheritanceTable{{
    {"ProteinGroupPeptide_Display", "ProteinGroup_Display"},
    {"NormGroup_Display", "IonGroup_Display"},
    {"MolecularMarkerSet_Display", "MolecularMarker_Display"},
    {"FragSpectrum_Display", "Spectrum_Display"},
    {"ChromSpectrum_Display", "Spectrum_Display"},
    {"DatabaseSearchJoinPeptide_Display", "DatabaseSearchJoin_Display"},
    {"DatabaseSearchPeptide_Display", "DatabaseSearch_Display"},
}};

// Links an entity name, as the member rows spell it, to the readable words used in file names.
struct Kind {
  std::string_view entity;
  std::string_view kind;
};
// Each entity named in memberTable has a row here. An export for a new entity needs one too, or
// kindOfEntity gives an empty kind for it.
constexpr std::array<Kind, 10> kindTable{{
    {"ProteinGroup", "Protein Group"},
    {"DatabaseSearchJoin", "Database Search Group"},
    {"DatabaseSearchResult", "Database Search Result"},
    {"MarkerFragmentGroup", "Fragment Ion Group"},
    {"IonGroup", "Ion Group"},
    {"NormIonGroup", "Normalization Ion Group"},
    {"MolecularMarkerGroup", "Molecular Marker Group"},
    {"MolecularReferenceGroup", "Molecular References"},
    {"Chromatogram", "Chromatogram"},
    {"SpectrumSingle", "Spectrum"},
}};

}  // namespace

// Gives only the rows written in the table. A pane that inherits its exports, such as
// FragSpectrum_Display, does not appear and has to be asked for through member().
std::span<const Member> members() { return memberTable; }

// Tries one class per round, the pane's own first, so that an own row goes before an inherited
// one. NormGroup_Display with ruvTxt finds no own row, moves to IonGroup_Display and returns that
// row; the result's paneClass and messages are then those of the base. With text neither class has
// a row, and the answer is none.
std::optional<Member> member(std::string_view paneClass, Format format) {
  while (!paneClass.empty()) {
    auto own = std::find_if(memberTable.begin(), memberTable.end(),
                            [&](const Member& row) { return row.paneClass == paneClass && row.format == format; });
    if (own != memberTable.end()) return *own;
    auto base = std::find_if(inheritanceTable.begin(), inheritanceTable.end(),
                             [&](const Inheritance& row) { return row.paneClass == paneClass; });
    // A class without a base becomes the empty name, which ends the loop. The inheritance table
    // must therefore hold no cycle, or a format that no class in it has would be searched for
    // without end.
    paneClass = base == inheritanceTable.end() ? std::string_view{} : base->base;
  }
  return std::nullopt;
}

// Compares whole names and does not follow inheritance between entities, so "NormIonGroup" gives
// its own kind and not that of "IonGroup".
std::string_view kindOfEntity(std::string_view entity) {
  auto found = std::find_if(kindTable.begin(), kindTable.end(), [entity](const Kind& row) { return row.entity == entity; });
  return found == kindTable.end() ? std::string_view{} : found->kind;
}

// The rules for a valid name lie in ruvXMLExportBaseName, so a change there also changes the names
// suggested here.
std::string suggestedFileName(std::string_view kind, std::string_view name) { return ruvXMLExportBaseName(kind, name); }

// The view is copied into a string first because a literal and a string_view cannot be joined with
// +. An empty description leaves just "Reason: ".
std::string failureReason(std::string_view errorDescription) { return "Reason: " + std::string(errorDescription); }

std::string selectionLine(std::size_t count) { return fmt::format("{} objects selected", count); }

// The cases are tested in order of precedence: cancelled, no error, one error, several errors. The
// number of files appears only in the success text: 4 files and the single error "disk full" give
// the general message with "Error: disk full" and no count.
FolderReport folderReport(bool cancelled, std::int64_t exportedFiles, std::span<const std::string> errorDescriptions) {
  if (cancelled) return {false, "The xml export operation was cancelled.", ""};
  if (errorDescriptions.empty()) return {false, fmt::format("{} xml-files successfully exported.", exportedFiles), ""};
  if (errorDescriptions.size() == 1) {
    return {false, "While exporting xml-files an error occurred.", "Error: " + errorDescriptions.front()};
  }
  // Both texts stay empty because listsErrors tells the caller to show its list of errors instead.
  return {true, "", ""};
}

std::span<const ExportItem> exportItems() { return exportItemTable; }

}  // namespace tessivane::PaneExports
