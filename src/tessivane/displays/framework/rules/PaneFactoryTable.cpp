/*
 * Picks the display for an object by walking an ordered table of rows and testing first the class,
 * then the view type; the first row that passes both wins. The order of the rows is therefore part
 * of the logic, as a row may rely on an earlier one having taken its cases. The functions that
 * take a nib go the other way, from an existing pane back to what is needed to make or fill it.
 * They compare nib names with their own literals, so a nib renamed in the rows must be renamed
 * there as well.
 */
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"

#include <algorithm>
#include <array>

namespace tessivane::PaneFactoryTable {
namespace {

using enum ClassRule;
using enum ViewTypeRule;
using enum PaneCreation;

// Only the last join may be left out, because most rows have no relationship for the represented
// object. The strings and the class list are taken by value and moved into the row.
PaneFactoryRow row(int number, std::vector<std::string> classes, ClassRule classRule, ViewTypeRule viewTypeRule,
                   std::string viewType, std::string managerClass, std::string nib, PaneCreation creation,
                   std::string objectJoins, std::string representedObjectJoins = {}) {
  return PaneFactoryRow{number,
                        std::move(classes),
                        classRule,
                        viewTypeRule,
                        std::move(viewType),
                        std::move(managerClass),
                        std::move(nib),
                        creation,
                        std::move(objectJoins),
                        std::move(representedObjectJoins)};
}

// Rows for the same class must stay together in this order: a named row before its other row, or
// the other row would take every view type. Row 8 takes a Chromatogram only without a view type,
// so one asked for as "TextView" passes it and reaches row 9, and one with an unlisted view type
// gets no row.
std::vector<PaneFactoryRow> makeCollectionRows() {
  const std::vector<std::string> plainSpectrum{"SpectrumSingle", "Spectrum"};
  return {
      row(1, plainSpectrum, exactly, named, "ParallelFrag_SpectrumView", "ParallelFragSpectrum_DisplayManager",
          "ParallelFrag_SpectrumView", withSpectrum, "spectra"),
      row(2, plainSpectrum, exactly, other, "", "Spectrum_DisplayManager", "SpectrumView", withSpectrum, "spectra",
          "spectrumViews"),
      row(3, {"ChromatogramSpectrum"}, exactly, any, "", "Spectrum_DisplayManager", "ChromSpectrumView", withSpectrum,
          "spectra", "spectrumViews"),
      row(4, {"FragmentSpectrum"}, exactly, named, "ParallelFrag_FragSpectrumView", "ParallelFragSpectrum_DisplayManager",
          "ParallelFrag_FragSpectrumView", withSpectrum, "spectra"),
      row(5, {"FragmentSpectrum"}, exactly, other, "", "Spectrum_DisplayManager", "FragSpectrumView", withSpectrum,
          "spectra", "spectrumViews"),
      row(6, {"DatabaseSearchResult"}, kindOf, named, "DatabaseSearchPeptideView", "DatabaseSearchPeptide_DisplayManager",
          "DatabaseSearchPeptideView", withNib, "databaseSearchResults"),
      row(7, {"DatabaseSearchResult"}, kindOf, other, "", "DatabaseSearch_DisplayManager", "DatabaseSearchView", withNib,
          "databaseSearchResults"),
      row(8, {"Chromatogram"}, kindOf, none, "", "ChromatogramMap_DisplayManager", "ChromatogramMapView", withChromatogram,
          "chromatograms", "chromatogramMaps"),
      row(9, {"Chromatogram"}, kindOf, named, "TextView", "Text_DisplayManager", "TextView", withNib, "chromatograms"),
      row(10, {"Chromatogram"}, kindOf, named, "PrecursorView", "Precursor_DisplayManager", "PrecursorView", withNib,
          "chromatograms"),
      row(11, {"IonGroup"}, exactly, any, "", "IonGroup_DisplayManager", "IonGroupView", withNib, "ionGroups"),
      row(12, {"NormIonGroup"}, kindOf, any, "", "NormGroup_DisplayManager", "NormGroupView", withNib, "normIonGroups"),
      row(13, {"Sequence"}, kindOf, any, "", "Sequence_DisplayManager", "SequenceView", withSequence, "sequences"),
      row(14, {"ChromatogramGroup"}, kindOf, any, "", "ChromatogramGroup_DisplayManager", "ChromatogramGroupView",
          withNib, "chromatogramGroups"),
      row(15, {"DataCollection"}, kindOf, named, "TextView", "Text_DisplayManager", "TextView", withNib, ""),
      row(16, {"ChromatogramAlignment"}, kindOf, any, "", "ChroGroupAlignment_DisplayManager", "MapAlignmentView",
          withNib, "chromatogramAlignments"),
      row(17, {"DataPointsObject"}, kindOf, any, "", "Data_DisplayManager", "DataView", withNib, ""),
      row(18, {"DataGraphObjectsContainer"}, kindOf, any, "", "DataGraph_DisplayManager", std::string(dataGraphNib),
          withNib, ""),
      row(19, {"MolecularReferenceGroup"}, kindOf, any, "", "MolecularReference_DisplayManager", "MolecularReferenceView",
          withNib, "molecularReferenceGroups"),
      row(20, {"MarkerFragmentGroup"}, kindOf, any, "", "MarkerFragmentGroup_DisplayManager", "MarkerFragmentGroupView",
          withNib, "markerFragmentGroups"),
      row(21, {"ProteinGroup"}, exactly, named, "ProteinGroupPeptideView", "ProteinGroupPeptide_DisplayManager",
          "ProteinGroupPeptideView", withNib, ""),
      row(22, {"ProteinGroup"}, exactly, other, "", "ProteinGroup_DisplayManager", "ProteinGroupView", withNib,
          "proteinGroups"),
      row(23, {"MolecularMarkerGroup"}, kindOf, named, "MolecularMarkerSetView", "MolecularMarkerSet_DisplayManager",
          "MolecularMarkerSetView", withNib, "molecularMarkerGroups"),
      row(24, {"MolecularMarkerGroup"}, kindOf, other, "", "MolecularMarker_DisplayManager", "MolecularMarkerView",
          withNib, "molecularMarkerGroups"),
      row(25, {"DatabaseSearchJoin"}, exactly, named, "DatabaseSearchJoinPeptideView",
          "DatabaseSearchJoinPeptide_DisplayManager", "DatabaseSearchJoinPeptideView", withNib, ""),
      row(26, {"DatabaseSearchJoin"}, exactly, other, "", "DatabaseSearchJoin_DisplayManager", "DatabaseSearchJoinView",
          withNib, "databaseSearchJoins"),
      row(27, {"PrecursorListGroup"}, exactly, any, "", "PrecursorListGroup_DisplayManager", "", withRepresentedObject,
          "precursorListGroups"),
  };
}

// An object without a class matches nothing. With exactly, only the front of the lineage counts,
// so a class derived from Spectrum does not get the Spectrum rows; with kindOf, any ancestor will
// do, so a class derived from Sequence gets row 13.
bool classMatches(const PaneFactoryRow& row, std::span<const std::string> classLineage) {
  if (classLineage.empty()) return false;
  const auto names = [&row](const std::string& className) {
    return std::find(row.objectClasses.begin(), row.objectClasses.end(), className) != row.objectClasses.end();
  };
  if (row.classRule == exactly) return names(classLineage.front());
  return std::any_of(classLineage.begin(), classLineage.end(), names);
}

// "Other" rows stand after their named sibling, which has taken its view type already; so other
// matches whatever reaches it.
bool viewTypeMatches(const PaneFactoryRow& row, std::optional<std::string_view> viewType) {
  switch (row.viewTypeRule) {
    // A missing view type never equals a named one, which is why a DataCollection without a view
    // type has no row.
    case named: return viewType && *viewType == row.viewType;
    case none: return !viewType;
    case other:
    case any: return true;
  }
  return false;
}

// These repeat the view types of the named rows, where nib and view type are the same string. A
// new named row needs its nib here too, or a pane made from it would lose its view type when
// recreated.
constexpr std::array<std::string_view, 8> nibsNamingTheirViewType{
    "ParallelFrag_SpectrumView", "ParallelFrag_FragSpectrumView", "DatabaseSearchPeptideView", "TextView",
    "PrecursorView",             "ProteinGroupPeptideView",       "MolecularMarkerSetView",    "DatabaseSearchJoinPeptideView"};

}  // namespace

// Built on the first call and kept until the program ends, so pointers that rowFor returns into
// this table stay valid.
const std::vector<PaneFactoryRow>& collectionRows() {
  static const std::vector<PaneFactoryRow> rows = makeCollectionRows();
  return rows;
}

// The result points into the storage behind rows, so it must not outlive that storage.
const PaneFactoryRow* rowFor(std::span<const std::string> classLineage, std::optional<std::string_view> viewType,
                             std::span<const PaneFactoryRow> rows) {
  for (const PaneFactoryRow& candidate : rows)
    if (classMatches(candidate, classLineage)) {
      // A failed view type does not end the search, since a later row for the same class may still
      // accept it.
      if (viewTypeMatches(candidate, viewType)) return &candidate;
    }
  return nullptr;
}

// Compares the listed names only, without lineage or view type. A class derived from Chromatogram
// is not named here although rowFor can find it a row, and a named class can still get no row for
// some view types.
bool namesClass(std::span<const PaneFactoryRow> rows, std::string_view className) {
  return std::any_of(rows.begin(), rows.end(), [className](const PaneFactoryRow& row) {
    return std::find(row.objectClasses.begin(), row.objectClasses.end(), className) != row.objectClasses.end();
  });
}

// The view returned refers to the table's literal and not to the argument, so it stays valid after
// the caller's nib string is gone.
std::optional<std::string_view> viewTypeOfNib(std::string_view nib) {
  auto found = std::find(nibsNamingTheirViewType.begin(), nibsNamingTheirViewType.end(), nib);
  return found != nibsNamingTheirViewType.end() ? std::optional(*found) : std::nullopt;
}

// A data graph pane has no view type, so its x-axis label alone decides whether there is a
// context. With the labels "Time" and "" and no content info, the map holds just xAxisLabel; with
// an empty x label the answer is none, even if the y label is set.
std::optional<std::map<std::string, std::string>> recreationContext(std::string_view nib, std::string_view xAxisLabel,
                                                                   std::string_view yAxisLabel,
                                                                   std::string_view contentInfo) {
  const std::optional<std::string_view> viewType = viewTypeOfNib(nib);
  const bool graph = nib == dataGraphNib;
  // Labels passed for another kind of pane are dropped here, before the test below, so they can
  // neither create a context nor get into one.
  if (!graph) xAxisLabel = yAxisLabel = contentInfo = {};
  if (!viewType && xAxisLabel.empty()) return std::nullopt;
  std::map<std::string, std::string> context;
  // Empty values are left out, so a key in the map always has text.
  const auto put = [&context](std::string_view key, std::string_view value) {
    if (!value.empty()) context.emplace(key, value);
  };
  put(typeOfViewKey, viewType.value_or(std::string_view()));
  put(xAxisLabelKey, xAxisLabel);
  put(yAxisLabelKey, yAxisLabel);
  put(contentInfoKey, contentInfo);
  return context;
}

// These are the nibs of rows 2, 3 and 5, the spectrum rows that also join the represented object
// to spectrumViews. The ParallelFrag nibs have no such join and answer false.
bool showsSpectrumOfView(std::string_view nib) {
  return nib == "SpectrumView" || nib == "ChromSpectrumView" || nib == "FragSpectrumView";
}

bool showsChromatogramOfMap(std::string_view nib) { return nib == "ChromatogramMapView"; }

// Agrees with rows 2, 3 and 5, so a change of nib there belongs here too. The view type is not
// known at this point, so a ParallelFrag nib is never the answer.
std::optional<std::string_view> recoveredSpectrumNib(std::string_view spectrumClass) {
  if (spectrumClass == "SpectrumSingle" || spectrumClass == "Spectrum") return "SpectrumView";
  if (spectrumClass == "ChromatogramSpectrum") return "ChromSpectrumView";
  if (spectrumClass == "FragmentSpectrum") return "FragSpectrumView";
  return std::nullopt;
}

}  // namespace tessivane::PaneFactoryTable
