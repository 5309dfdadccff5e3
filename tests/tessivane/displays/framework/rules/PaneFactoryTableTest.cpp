// Tests of the collection's display factory table, row by row: the class rules (exactly or kind
// of), the view type rules (named, other, any, none), the objects without display, and the inverse
// that gives the context of an equal pane.
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using Lineage = std::vector<std::string>;

// Looks up the display row for an object's class lineage and view type, and gives its number, or 0
// when no row fits. The tests check this choice, then the contents of the rows, and last the way
// back, from a pane's nib and labels to the context that would make an equal pane. Row numbers
// start at 1, which leaves 0 free.
int rowNumber(const Lineage& lineage, std::optional<std::string_view> viewType) {
  const PaneFactoryRow* row = PaneFactoryTable::rowFor(lineage, viewType, PaneFactoryTable::collectionRows());
  return row != nullptr ? row->number : 0;
}

// A lineage starts with the object's own class and goes on to its ancestors. A row that takes its
// class exactly looks at the first name only, while a kind-of row accepts the name anywhere in the
// list.
const Lineage spectrumSingle{"SpectrumSingle"};
const Lineage spectrum{"Spectrum", "SpectrumSingle"};
const Lineage chromatogramSpectrum{"ChromatogramSpectrum", "Spectrum", "SpectrumSingle"};
const Lineage fragmentSpectrum{"FragmentSpectrum", "Spectrum", "SpectrumSingle"};
// A class without a row of its own, used to show that being a kind of spectrum is not enough.
const Lineage derivedSpectrum{"CalibratedSpectrum", "Spectrum", "SpectrumSingle"};
const Lineage chromatogram{"Chromatogram"};
const Lineage ionGroup{"IonGroup"};
const Lineage normIonGroup{"NormIonGroup", "IonGroup"};
const Lineage proteinGroup{"ProteinGroup"};
const Lineage join{"DatabaseSearchJoin"};
const Lineage collection{"DataCollection"};

TEST(PaneFactoryTable, EveryRowIsChosenForItsClassAndViewType) {
  struct Case {
    Lineage lineage;
    // No value means that no view type was asked for, which is not the same as asking for one that
    // no row names.
    std::optional<std::string_view> viewType;
    int row;  // 0: no display
  };
  // How an unknown view type ends depends on the class. A search result falls back to row 7 for
  // "TextView", but a chromatogram has rows only for no view type (8), "TextView" (9) and
  // "PrecursorView" (10), so "SpectrumView" gives 0. A "ParallelChromatogram" still reaches row 8
  // as a kind of chromatogram, whereas a "DerivedProteinGroup" gets nothing, since row 22 wants
  // its class exactly.
  const Case cases[] = {
      {spectrumSingle, "ParallelFrag_SpectrumView", 1}, {spectrum, "ParallelFrag_SpectrumView", 1},
      {spectrum, std::nullopt, 2}, {spectrumSingle, "TextView", 2}, {spectrum, "ParallelFrag_FragSpectrumView", 2},
      {chromatogramSpectrum, std::nullopt, 3}, {chromatogramSpectrum, "ParallelFrag_SpectrumView", 3},
      {fragmentSpectrum, "ParallelFrag_FragSpectrumView", 4}, {fragmentSpectrum, std::nullopt, 5},
      {fragmentSpectrum, "ParallelFrag_SpectrumView", 5},
      {derivedSpectrum, std::nullopt, 0},  // spectrum rows take their classes exactly
      {{"DatabaseSearchResult"}, "DatabaseSearchPeptideView", 6},
      {{"MascotSearchResult", "DatabaseSearchResult"}, "DatabaseSearchPeptideView", 6},
      {{"DatabaseSearchResult"}, std::nullopt, 7}, {{"DatabaseSearchResult"}, "TextView", 7},
      {chromatogram, std::nullopt, 8}, {{"ParallelChromatogram", "Chromatogram"}, std::nullopt, 8},
      {chromatogram, "TextView", 9}, {chromatogram, "PrecursorView", 10}, {chromatogram, "SpectrumView", 0},
      {ionGroup, std::nullopt, 11}, {ionGroup, "AnyView", 11},
      {normIonGroup, std::nullopt, 12},  // skips the exact ion group row
      {{"Sequence"}, std::nullopt, 13}, {{"ChromatogramGroup"}, "Whatever", 14},
      {collection, "TextView", 15}, {collection, std::nullopt, 0}, {collection, "SpectrumView", 0},
      {{"ChromatogramAlignment"}, std::nullopt, 16}, {{"DataPointsObject"}, std::nullopt, 17},
      {{"DataGraphObjectsContainer"}, "TextView", 18}, {{"MolecularReferenceGroup"}, std::nullopt, 19},
      {{"MarkerFragmentGroup"}, std::nullopt, 20},
      {proteinGroup, "ProteinGroupPeptideView", 21}, {proteinGroup, std::nullopt, 22},
      {{"DerivedProteinGroup", "ProteinGroup"}, std::nullopt, 0},
      {{"MolecularMarkerGroup"}, "MolecularMarkerSetView", 23}, {{"MolecularMarkerGroup"}, std::nullopt, 24},
      {join, "DatabaseSearchJoinPeptideView", 25}, {join, std::nullopt, 26},
      {{"PrecursorListGroup"}, std::nullopt, 27}, {{"PrecursorListGroup"}, "TextView", 27},
      {{"Peptide"}, std::nullopt, 0}, {{}, std::nullopt, 0},
  };
  // The empty lineage is one of the cases, so the message must not call front() on it.
  for (const Case& c : cases)
    EXPECT_EQ(rowNumber(c.lineage, c.viewType), c.row)
        << (c.lineage.empty() ? "nothing" : c.lineage.front()) << " as " << c.viewType.value_or("(none)");
}

TEST(PaneFactoryTable, RowsNameTheirManagerNibAndTheRelationshipsThatTakeTheObject) {
  const auto& rows = PaneFactoryTable::collectionRows();
  // Stops the test here if the size is wrong, because the cases below index into the rows
  // unchecked.
  ASSERT_EQ(rows.size(), 27u);
  // Number and position go together, which is what lets a case find its row at its number less
  // one.
  for (std::size_t index = 0; index < rows.size(); ++index) EXPECT_EQ(rows[index].number, static_cast<int>(index) + 1);
  struct Case {
    int row;
    std::string_view manager;
    std::string_view nib;
    std::string_view objectJoins;
    std::string_view representedObjectJoins;
  };
  // Rows 2, 3 and 5 share manager and relationships and differ only in their nib. An empty name
  // means there is none: row 15 joins the object to nothing, and row 27 has no nib.
  const Case cases[] = {
      {2, "Spectrum_DisplayManager", "SpectrumView", "spectra", "spectrumViews"},
      {3, "Spectrum_DisplayManager", "ChromSpectrumView", "spectra", "spectrumViews"},
      {5, "Spectrum_DisplayManager", "FragSpectrumView", "spectra", "spectrumViews"},
      {8, "ChromatogramMap_DisplayManager", "ChromatogramMapView", "chromatograms", "chromatogramMaps"},
      {1, "ParallelFragSpectrum_DisplayManager", "ParallelFrag_SpectrumView", "spectra", ""},
      {10, "Precursor_DisplayManager", "PrecursorView", "chromatograms", ""},
      {15, "Text_DisplayManager", "TextView", "", ""},
      {21, "ProteinGroupPeptide_DisplayManager", "ProteinGroupPeptideView", "", ""},
      {27, "PrecursorListGroup_DisplayManager", "", "precursorListGroups", ""},
  };
  for (const Case& c : cases) {
    const PaneFactoryRow& row = rows[static_cast<std::size_t>(c.row - 1)];
    EXPECT_EQ(row.managerClass, c.manager) << c.row;
    EXPECT_EQ(row.nib, c.nib) << c.row;
    EXPECT_EQ(row.objectJoins, c.objectJoins) << c.row;
    EXPECT_EQ(row.representedObjectJoins, c.representedObjectJoins) << c.row;
  }
}

TEST(PaneFactoryTable, TheInverseGivesTheContextOfAnEqualPane) {
  using Context = std::map<std::string, std::string>;
  struct Case {
    std::string_view nib;
    std::string_view x, y, info;
    std::optional<Context> context;
  };
  // The nib decides which fields matter. "PrecursorView" gives back the view type that leads to
  // row 10, while "SpectrumView" gives nothing, as its row is found without one. A graph pane
  // needs its x-axis label, and empty texts are left out: with "m/z", no y label and "fit", the
  // context holds two entries, not three.
  const Case cases[] = {
      {"PrecursorView", "", "", "", Context{{"typeOfView", "PrecursorView"}}},
      {"SpectrumView", "", "", "", std::nullopt},
      {"DataGraphView", "m/z", "", "fit", Context{{"xAxisLabel", "m/z"}, {"contentInfo", "fit"}}},
      {"DataGraphView", "", "intensity", "fit", std::nullopt},  // no x-axis label: the caller's context stays
      {"TextView", "m/z", "", "", Context{{"typeOfView", "TextView"}}},  // labels belong to graph panes only
  };
  for (const Case& c : cases) EXPECT_EQ(PaneFactoryTable::recreationContext(c.nib, c.x, c.y, c.info), c.context) << c.nib;

  EXPECT_TRUE(PaneFactoryTable::showsSpectrumOfView("ChromSpectrumView"));
  // This name ends in "SpectrumView" too, so the nib must be compared whole. Its row 1 has no
  // relationship for the represented object, unlike row 3 of the nib above.
  EXPECT_FALSE(PaneFactoryTable::showsSpectrumOfView("ParallelFrag_SpectrumView"));
  EXPECT_TRUE(PaneFactoryTable::showsChromatogramOfMap("ChromatogramMapView"));
  struct Recovered {
    std::string_view spectrumClass;
    std::optional<std::string_view> nib;
  };
  // The expected nibs are those of rows 2, 3 and 5. Only the class name is passed, without
  // ancestors, so "CalibratedSpectrum" cannot fall back to "Spectrum" and gives no nib, just as it
  // gets no row.
  for (const Recovered& c : {Recovered{"SpectrumSingle", "SpectrumView"}, Recovered{"Spectrum", "SpectrumView"},
                             Recovered{"ChromatogramSpectrum", "ChromSpectrumView"},
                             Recovered{"FragmentSpectrum", "FragSpectrumView"}, Recovered{"CalibratedSpectrum", std::nullopt}})
    EXPECT_EQ(PaneFactoryTable::recoveredSpectrumNib(c.spectrumClass), c.nib) << c.spectrumClass;
}

}  // namespace
}  // namespace tessivane
