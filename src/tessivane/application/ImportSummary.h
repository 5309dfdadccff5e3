// ImportSummary - the alert that ends an import from the File menu: of text tables (ion profiles
// into ion groups, marker lists into molecular marker groups, protein lists into protein groups) or
// of the system's own exchange documents (ruvXML, ruvTxt). Made from what the finished import
// operation counted and the errors it met; whether the new objects are announced to the library
// ("dataLibraryChanged") is part of the summary.
//
// A failed save of the main context after a text table import is told in the alert (the groups
// are then not in the store, so they are not announced either).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

struct ImportSummary {
  enum class TextTable { ionGroups, markerGroups, proteinGroups };

  // What a text table import did, as its completion reads it.
  struct TextTableOutcome {
    bool cancelled = false;
    std::int64_t files = 0;
    // Ions, markers or proteins.
    std::int64_t entries = 0;
    // Fragment ions of the markers, peptides of the proteins.
    std::int64_t subEntries = 0;
    std::vector<Error> errors{};
    // The save of the main context after the import, when it failed.
    std::optional<Error> saveError{};
  };

  // An object imported from a ruvTxt document: its name and the name of its entity (empty when
  // unknown).
  struct ImportedObject {
    std::string name{};
    std::string entityName{};
  };

  ReportStyle style = ReportStyle::informational;
  std::string messageText{};
  std::string informativeText{};  // empty: none
  // Whether the import's new objects are announced to the library (when there are any).
  bool announcesNewObjects = false;

  static ImportSummary forTextTable(TextTable table, const TextTableOutcome& outcome);
  static ImportSummary forIonGroups(const TextTableOutcome& outcome);
  static ImportSummary forMarkerGroups(const TextTableOutcome& outcome);
  static ImportSummary forProteinGroups(const TextTableOutcome& outcome);

  // ruvXML: the message counts the chosen files, and lists the names of the imported objects.
  static ImportSummary forRuvXML(bool cancelled, std::size_t chosenFiles, const std::vector<std::string>& names,
                                 std::span<const Error> errors);
  // ruvTxt: the message counts the imported objects and names each with its entity.
  static ImportSummary forRuvTxt(bool cancelled, const std::vector<ImportedObject>& objects,
                                 std::span<const Error> errors);

  // "Error when importing chromatographic ions. The store could not be saved." and its kin.
  static std::string saveFailureMessage(TextTable table);
  // The log line of a failed save: the message, and " Reason: " with the error's text when known.
  static std::string saveFailureLogLine(TextTable table, const Error* error);
  // A listed object's line: "\r\t", the entity name and ": " when known, and the name in double
  // quotation marks. Line breaks and tabs of the name become blanks, so that one object stays one
  // line of the list.
  static std::string objectLine(const std::string& name, const std::string& entityName = {});

  friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

}  // namespace tessivane
