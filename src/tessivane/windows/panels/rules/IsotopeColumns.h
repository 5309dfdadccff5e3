// IsotopeColumns - the columns of the isotope distribution window that stand for a chromatogram:
// one per chromatogram, identified by the URI of its object ID, and, for a chromatogram measured
// against a reference group, one more right after it identified by both URIs joined by the URI
// separator. Their header titles, where the reference column goes and what an identifier names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// What the identifier of a chromatogram or reference column names.
struct IsotopeColumnTarget {
  std::string chromatogramURI;
  std::optional<std::string> referenceGroupURI;  // reference columns only
  friend bool operator==(const IsotopeColumnTarget&, const IsotopeColumnTarget&) = default;
};

struct IsotopeColumns {
  static constexpr std::string_view defaultTitle = "Isotope Distribution";
  static constexpr std::string_view templateIdentifier = "isotopicDistribution";

  static std::string referenceColumnIdentifier(std::string_view chromatogramURI, std::string_view referenceGroupURI);
  // Whether the identifier stands for a chromatogram: the part before the first separator is a URI
  // with a scheme. The window's fixed columns have plain identifiers.
  static bool isChromatogramColumn(std::string_view identifier);
  // The chromatogram and reference group an identifier names; none for a fixed column.
  static std::optional<IsotopeColumnTarget> target(std::string_view identifier);
  // Whether the column is one of the chromatogram's (its identifier begins with the URI).
  static bool belongsToChromatogram(std::string_view identifier, std::string_view chromatogramURI);

  // The header title (also the tool tip): the chromatogram's name, or the default when it has none;
  // a reference column adds the group's name in brackets, or "(Reference)" when it has none.
  static std::string chromatogramTitle(std::string_view chromatogramName);
  static std::string referenceTitle(std::string_view chromatogramName, std::string_view referenceGroupName);

  // Where the reference column goes: right after its chromatogram's column, or at the end (of
  // columnCount columns, itself included) when that column is not in the table.
  static std::size_t referenceColumnIndex(std::optional<std::size_t> chromatogramColumnIndex, std::size_t columnCount);
};

}  // namespace tessivane
