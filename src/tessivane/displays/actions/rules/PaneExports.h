// PaneExports - the exports of the display panes that show one stored object of an exchange-format
// entity: per pane class and format, the entity the pane's object must be, the save panel's message
// and file type, and the texts of the result alert; the suggested file names; and the texts of the
// lists' export of their selected objects into a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessivane::PaneExports {

enum class Format { ruvXML, ruvTxt, text };

// One member of the family: what differs from pane class to pane class.
struct Member {
  std::string_view paneClass;
  Format format;
  // The entity the exported object must be (or inherit from): the writer is that entity's.
  std::string_view entity;
  std::string_view panelMessage;
  std::string_view fileType;
  // Empty: no alert after a successful write.
  std::string_view successMessage;
  std::string_view failureMessage;
};

std::span<const Member> members();

// The member paneClass (or the nearest base class that has one) answers with for format; none for
// a pane that does not export in that format.
std::optional<Member> member(std::string_view paneClass, Format format);

// The kind an entity's objects give in their suggested file names ("Protein Group"); empty for an
// entity of no export.
std::string_view kindOfEntity(std::string_view entity);

// "<kind>-<name>", made safe as one file name: no "/", "\", ":", NUL or other control character, no
// leading ".", not longer than a file system takes with an extension and a number added.
std::string suggestedFileName(std::string_view kind, std::string_view name);

// The informative text of a failure alert.
std::string failureReason(std::string_view errorDescription);

// ---- The items that offer the panes' exports

// An item of the View menu, and of the context menu of every pane that answers its action.
struct ExportItem {
  std::string_view title;
  std::string_view selector;
};

// The exports of a pane's shown object, then those of a search result, search group or protein
// group pane and of a run's precursor pane, in menu order.
std::span<const ExportItem> exportItems();

// ---- The lists' export of their selected objects into a folder

inline constexpr std::string_view folderPanelMessage = "Choose a folder to save the xml-files to.";
inline constexpr std::string_view folderExportActivity = "exporting xml-files";

// The line written when the folder panel opens: "3 objects selected".
std::string selectionLine(std::size_t count);

struct FolderReport {
  // Two errors or more: the error list of the application's error alert, with the activity text.
  bool listsErrors = false;
  std::string message{};
  std::string informativeText{};
};

// Cancellation goes before errors: a cancelled export reports only that, whatever it wrote.
FolderReport folderReport(bool cancelled, std::int64_t exportedFiles, std::span<const std::string> errorDescriptions);

}  // namespace tessivane::PaneExports
