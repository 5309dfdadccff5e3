// The text tables and XML document of a molecular marker group, and the precursor ion list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MarkerExchangeTestSupport.h"
#include "ExchangeTestModel.h"
#include "exchange/MolecularMarkerGroupExport.h"
#include "exchange/PrecursorIonListExport.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {
namespace {


// Marker groups and precursor spectra are built in memory, exported, and the resulting text is
// compared with what is expected, line by line or as a whole. The tables are checked at fixed line
// numbers, so the layout of title, rule, header and rows is part of what is tested. The XML
// document is checked by the external xmllint tool and by reading it back into a second store.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  // Empty lines are kept and count in the line numbers used below, but the newline at the end of
  // the text gives no further line: "a\n\nb\n" gives three.
  for (std::string line; std::getline(stream, line, '\n');) lines.push_back(line);
  return lines;
}

const std::string underscores(52, '_');

using MolecularMarkerGroupExportTest = testing::MarkerExchangeTest;

TEST_F(MolecularMarkerGroupExportTest, TablesAreNumberedInTheOrderWrittenAndMarkersNameTheirSets) {
  MolecularMarkerGroup& group = makeMarkerGroup("Markers");
  MarkerSet& first = makeMarkerSet(group, "A set", "info");
  makeMarkerSet(group, "B set", std::nullopt);
  MarkerSet& third = makeMarkerSet(group, "C set", std::nullopt);
  // The fragments are given in falling order and Zeta is made before Alpha. The rows must come out
  // sorted by m/z and by name, so neither may simply follow the order of creation.
  MolecularMarker& marker = makeMarker(group, "Zeta", std::initializer_list<double>{445.12, 200.5});
  makeMarker(group, "Alpha", std::nullopt);
  // Replaces the m/z that makeMarker derives from the name, so that a known number can be searched
  // for in the table.
  marker.setMzValue(445.12);
  // The third set goes in before the first, yet the cell must read "1, 3": the order comes from
  // the numbers in the set table and not from the insertion.
  ASSERT_TRUE(marker.mutableMarkerSets().insert(&third).has_value());
  ASSERT_TRUE(marker.mutableMarkerSets().insert(&first).has_value());
  auto* run = *context().insertNewObject<Chromatogram>("Chromatogram");
  run->setChromatogramName("Run");
  auto* references = *context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup");
  references->setName("Heavy");
  // The reference group gives the run a second column, "Run (Heavy)", in the set and marker
  // tables.
  run->setMolecularReferenceGroup(references);
  ASSERT_TRUE(group.mutableChromatograms().insert(run).has_value());

  const std::vector<std::string> lines = linesOf(molecularMarkerGroupText(group, ","));
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], "Table 1: Marker Sets");
  EXPECT_EQ(lines[1], underscores);
  EXPECT_EQ(lines[3], "MarkerSet ID\tName\tInfo\tNumber of Markers\tRun\tRun (Heavy)\tDetection Quality");
  EXPECT_TRUE(lines[4].starts_with("1\tA set\tinfo\t")) << lines[4];
  EXPECT_TRUE(lines[6].starts_with("3\tC set\t")) << lines[6];
  EXPECT_EQ(lines[10], "Table 2: Molecular Markers");
  EXPECT_EQ(lines[13],
            "Marker ID\tName\tm/z\tRetention Time\tInfo\tNumber of Fragments\tMarker Set ID\tMarker Set Name\t"
            "Run\tRun (Heavy)\tRetention Time\tDetection Quality");
  EXPECT_TRUE(lines[14].starts_with("1\tAlpha\t")) << "markers by name";
  EXPECT_NE(lines[15].find("\t445,12\t"), std::string::npos) << "the given decimal separator: " << lines[15];
  EXPECT_NE(lines[15].find("\t1, 3\tA set, C set\t"), std::string::npos) << lines[15];
  EXPECT_EQ(lines[19], "Table 3: Marker Fragments");
  EXPECT_EQ(lines[22], "Marker ID\tMarker Name\tFragment m/z\tRun\tDetection Quality")
      << "no reference column in the fragment table";
  ASSERT_GE(lines.size(), 25u);
  // Zeta is marker 2 because Alpha sorts before it. Its ID in this table must be the one from the
  // marker table.
  EXPECT_TRUE(lines[23].starts_with("2\tZeta\t200,5\t")) << "a marker's fragments by m/z: " << lines[23];
  EXPECT_TRUE(lines[24].starts_with("2\tZeta\t445,12\t")) << lines[24];
}

TEST_F(MolecularMarkerGroupExportTest, WithoutSetsTheMarkerTableIsFirstAndAnEmptyGroupWritesNothing) {
  MolecularMarkerGroup& group = makeMarkerGroup("Markers");
  EXPECT_EQ(molecularMarkerGroupText(group, "."), "");
  // A tab kept in the name would split the cell and shift the rest of the row by one column.
  makeMarker(group, "Tab\tname", std::nullopt);
  const std::vector<std::string> lines = linesOf(molecularMarkerGroupText(group, "."));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Table 1: Molecular Markers");
  EXPECT_TRUE(lines[4].starts_with("1\tTab name\t")) << "a tab inside a name becomes a blank: " << lines[4];
  EXPECT_TRUE(lines[4].ends_with("\t0\t\t")) << "no fragments, two empty set cells: " << lines[4];
  // The fragment table is written even though the marker has no fragments. It is searched for by
  // title, so this check does not depend on the row count.
  EXPECT_NE(std::ranges::find(lines, "Table 2: Marker Fragments"), lines.end());
}

TEST_F(MolecularMarkerGroupExportTest, TheXMLDocumentIsWellFormed) {
  // The bytes C3 A9 are é in UTF-8 and must reach the file unchanged. The escape ends at the r
  // because r is no hex digit; a letter from a to f in its place would be taken into the escape.
  MolecularMarkerGroup& group = makeMarkerGroup("Mark\xC3\xA9rs");
  makeMarker(group, "Alpha", std::initializer_list<double>{300.0});
  const std::filesystem::path file = path("markers.xml");
  ASSERT_TRUE(saveMolecularMarkerGroupAsXML(group, file, "urn:example:test").has_value());
  const std::string text = testing::fileText(file);
  EXPECT_NE(text.find("<!DOCTYPE molecularMarkerGroup ["), std::string::npos);
  EXPECT_NE(text.find("<molecularMarkerGroup xmlns:ruv=\"urn:example:test\">"), std::string::npos);
  EXPECT_NE(text.find("Mark\xC3\xA9rs"), std::string::npos);
  // Needs xmllint on the search path, since a missing tool also gives a status other than 0. Its
  // messages go to a log beside the document. Only the well-formedness is checked, not the rules
  // in the DOCTYPE.
  EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "' 2>'" + file.string() + ".log'").c_str()), 0);
}

TEST_F(MolecularMarkerGroupExportTest, TheXMLDocumentReadsBackToTheGroupsMarkersWithTheirFragments) {
  MolecularMarkerGroup& group = makeMarkerGroup("Serum");
  makeMarker(group, "Alpha", std::initializer_list<double>{300.1, 450.2});
  makeMarker(group, "Beta", std::nullopt);
  const std::filesystem::path file = path("serum.xml");
  ASSERT_TRUE(saveMolecularMarkerGroupAsXML(group, file, "urn:example:test").has_value());
  Expected<ObjectList> read = readRuvXML(file, "MolecularMarker");
  ASSERT_TRUE(read.has_value()) << read.error().description();
  ASSERT_EQ(read->size(), 2u);
  for (ManagedObject* object : *read) {
    auto* marker = dynamic_cast<MolecularMarker*>(object);
    ASSERT_NE(marker, nullptr);
    const MolecularMarker* original = nullptr;
    // Matched by name, because the fetch promises no order. The names in this group must therefore
    // stay distinct.
    for (const MolecularMarker* exported : group.molecularMarkers())
      if (exported->name() == marker->name()) original = exported;
    ASSERT_NE(original, nullptr) << marker->name().value_or("");
    EXPECT_EQ(marker->mzValue(), original->mzValue());
    EXPECT_EQ(marker->info(), original->info());
    EXPECT_EQ(marker->fragmentIonMZValues(), original->fragmentIonMZValues()) << *marker->name();
    // Compares whether there is a fragment group at all. Beta has none, and an empty group made by
    // the reader would not show in the m/z values above.
    EXPECT_EQ(marker->markerFragmentGroup() != nullptr, original->markerFragmentGroup() != nullptr);
  }
}

class PrecursorIonListExportTest : public testing::MarkerExchangeTest {
protected:
  FragmentSpectrum* spectrum(std::optional<double> start) {
    auto* inserted = *context().insertNewObject<FragmentSpectrum>("FragmentSpectrum");
    inserted->setStartX2(start);
    return inserted;
  }
  // The upper offset is left unset, which is why its cell is empty in the expected lists. The m/z
  // and intensity may be missing too.
  void select(FragmentSpectrum* spectrum, std::optional<double> mz, std::optional<double> intensity) {
    auto* selection = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    selection->setMz(mz);
    selection->setIntensity(intensity);
    selection->setSelectionLowerOffset(0.5);
    ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(selection).has_value());
  }
};

TEST_F(PrecursorIonListExportTest, SpectraByTimeSelectionsByMzAndTheFormattersDigits) {
  FragmentSpectrum* late = spectrum(12.34561);
  FragmentSpectrum* early = spectrum(12.0);
  FragmentSpectrum* empty = spectrum(12.1);
  select(late, 500.12345, 12345.67);
  select(late, 500.0, std::nullopt);
  select(early, 400.0, 1.0);
  const std::string header = "Precursor m/z\tSelection lower Offset\t Selection upper Offset\tIntensity\tRetention Time";

  // The spectra are passed out of order and come out by start time. The one at 12.1 has no
  // selections and leaves a blank line between the others. Late's selections were added with the
  // higher m/z first and are sorted. A missing intensity is an empty cell, and 12345.67 without
  // fraction digits becomes 12346.
  EXPECT_EQ(precursorIonListText({late, empty, early}, {.decimalSeparator = ".", .intensityFractionDigits = 0}),
            header + "\n400.0\t0.5\t\t1\t12.0\n\n500.0\t0.5\t\t\t12.3457\n500.123\t0.5\t\t12346\t12.3457\n");
  EXPECT_EQ(precursorIonListText({late}, {.decimalSeparator = ",", .intensityFractionDigits = 2}),
            header + "\n500,0\t0,5\t\t\t12,3457\n500,123\t0,5\t\t12345,67\t12,3457\n");
  EXPECT_EQ(precursorIonListText({}, {}), header + "\n") << "no spectra: the header alone";
}

TEST_F(PrecursorIonListExportTest, SavedSpectraTurnBackIntoFaultsAndUnsavedChangesSurvive) {
  FragmentSpectrum* saved = spectrum(1.0);
  select(saved, 400.0, 1.0);
  ASSERT_TRUE(context().save().has_value());
  // Inserted after the save, so it is the one spectrum with unsaved changes; turning it into a
  // fault would lose its start time.
  FragmentSpectrum* changed = spectrum(2.0);
  const std::filesystem::path file = path("precursors.txt");
  ASSERT_TRUE(savePrecursorIons({saved, changed}, file, {}).has_value());
  EXPECT_TRUE(saved->isFault());
  EXPECT_FALSE(changed->isFault());
  EXPECT_EQ(changed->startX2(), 2.0);
  // The header, one row for the saved spectrum's selection, and an empty line for the changed
  // spectrum, which has none.
  EXPECT_EQ(linesOf(testing::fileText(file)).size(), 3u);
}

}  // namespace
}  // namespace tessivane
