/*
 * Answers questions of sorting, placement, link ends and export file types for the search result
 * pane. The functions depend on nothing but their arguments and constants, so they share no state
 * and may be called in any order. The two export lookups are chained: the file type is derived
 * from the format, so both accept exactly the same tags.
 */
#include "tessivane/displays/search/rules/ResultPaneRules.h"

#include <algorithm>

namespace tessivane {

ProteinTableSort proteinTableSortAfterHeaderClick(std::string_view currentKey, bool currentAscending, bool optionHeld) {
  ProteinTableSort sort;
  sort.key = std::string(optionHeld ? storageOrderSortKey : proteinNameSortKey);
  // From name ascending, an Option click gives sqlRowNumber descending with replacesPrototype
  // true; a second one flips to ascending and, the key being unchanged, leaves replacesPrototype
  // false.
  sort.ascending = optionHeld ? !currentAscending : currentAscending;
  sort.replacesPrototype = sort.key != currentKey;
  return sort;
}

TableRect paneControlFrameInTable(const TableRect& visible, const TableRect& tableBounds, double offsetWidth,
                                  double offsetHeight, double drawnWidth, double drawnHeight) {
  // The distance of the frame's right edge from the table's right edge, as the table is laid out.
  const double fromRight =
      (tableBounds.x + tableBounds.width) - (visible.x + visible.width) + paneControlInset + offsetWidth;
  // The table's right edge cancels out: with the visible part ending at x = 300 and offsetWidth
  // 10, right is 288 whatever the table's width.
  const double right = tableBounds.x + tableBounds.width - fromRight;
  const double top = tableBounds.y + offsetHeight + visible.y + paneControlInset;
  return TableRect{right - drawnWidth, top, drawnWidth, drawnHeight};
}

LinkEnd partnerEndOfLink(bool sourceIsOfPartnerKind) {
  return sourceIsOfPartnerKind ? LinkEnd::source : LinkEnd::target;
}

std::optional<ProteinQuantitationFormat> proteinQuantitationFormatOfTag(int tag) {
  switch (tag) {
    case textFormatTag:
      return ProteinQuantitationFormat::text;
    case xmlFormatTag:
      return ProteinQuantitationFormat::xml;
    case maxQuantFormatTag:
      return ProteinQuantitationFormat::maxQuantProteinGroups;
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> fileTypeOfAccessoryTag(int tag) {
  const std::optional<ProteinQuantitationFormat> format = proteinQuantitationFormatOfTag(tag);
  if (!format) return std::nullopt;
  return *format == ProteinQuantitationFormat::xml ? std::string_view("xml") : std::string_view("txt");
}

}  // namespace tessivane
