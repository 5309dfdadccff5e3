// ResultPaneRules - the arithmetic and tables of the search result pane (a protein table over the
// peptide table) that need no widgets: how a click on the protein name header sorts, where the
// pane control sits over the visible protein rows, which links a switch between the result panes
// carries to the new pane, and which file type each choice of the quantitation export writes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// ---- Sorting the protein table by its name column

inline constexpr std::string_view proteinNameSortKey = "name";
inline constexpr std::string_view storageOrderSortKey = "sqlRowNumber";

struct ProteinTableSort {
  std::string key;
  bool ascending = false;
  // The new key differs from the table's: the descriptor becomes the column's prototype too.
  bool replacesPrototype = false;
  friend bool operator==(const ProteinTableSort&, const ProteinTableSort&) = default;
};

// A click on the name header: by name keeping the direction, or with Option by the order of
// storage in the opposite direction. currentKey is empty when the table has no sort.
ProteinTableSort proteinTableSortAfterHeaderClick(std::string_view currentKey, bool currentAscending, bool optionHeld);

// ---- The pane control over the protein table

// A rectangle with y growing downwards, as the table's document lays out its rows.
struct TableRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const TableRect&, const TableRect&) = default;
};

inline constexpr double paneControlInset = 2.0;

// The frame of the pane control in the table's document: its right edge paneControlInset plus
// offsetWidth inside the right edge of the visible part, its top paneControlInset plus
// offsetHeight below the visible part's top, sized to what it draws.
TableRect paneControlFrameInTable(const TableRect& visible, const TableRect& tableBounds, double offsetWidth,
                                  double offsetHeight, double drawnWidth, double drawnHeight);

// ---- Links a switch between the result panes carries over

// The kind of pane that is the partner of a carried link when it stands at the link's source.
enum class PartnerPaneKind { map, spectrum, fragmentSpectrum };

struct CarriedLinkKind {
  std::string_view name;
  PartnerPaneKind partner;
};

// In the order they are carried.
inline constexpr std::array<CarriedLinkKind, 3> carriedLinkKinds{{
    {"DatabaseSearchMap", PartnerPaneKind::map},
    {"IonChromatogram", PartnerPaneKind::spectrum},
    {"PrecursorLink", PartnerPaneKind::fragmentSpectrum},
}};

enum class LinkEnd { source, target };

// Which end of a carried link is the partner that the new pane is linked to: the source when it is
// a pane of the kind's partner class, else the target.
LinkEnd partnerEndOfLink(bool sourceIsOfPartnerKind);

// ---- The protein quantitation export

enum class ProteinQuantitationFormat { text, xml, maxQuantProteinGroups };

// The tags of the export panel's choices.
inline constexpr int textFormatTag = 1;
inline constexpr int xmlFormatTag = 2;
inline constexpr int maxQuantFormatTag = 3;
inline constexpr std::string_view defaultExportFileType = "txt";

std::optional<ProteinQuantitationFormat> proteinQuantitationFormatOfTag(int tag);
// The file type a choice writes; none for a tag that is no choice (the allowed type stays).
std::optional<std::string_view> fileTypeOfAccessoryTag(int tag);

}  // namespace tessivane
