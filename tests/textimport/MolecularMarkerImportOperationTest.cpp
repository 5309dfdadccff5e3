// The molecular marker file import: the first data line, markers of m/z above 0 with trimmed names
// and infos as read, fragment groups only for lines with fragments (their fragments naming the
// group), short lines, the fragment column text, and error 56.
#include <algorithm>
#include <string>
#include <vector>

#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "textimport/MolecularMarkerImportOperation.h"
#include "textimport/TextImportTestSupport.h"

namespace tessivane::testing {
namespace {

// Compares imported molecular markers with plain values, flattened from the stored group, its
// markers and their optional fragment groups. Tests describe a semicolon-separated file,
// importOf() runs the operation, and importedMarkers() walks from the group to the fragments and
// sorts on both levels. Optional members keep a missing value distinct from an empty one, which
// the defaulted comparison then respects. Failed imports are checked through the error list and by
// fetching from the context, where no objects may remain.
struct ImportedMarker {
  std::optional<std::string> name;
  std::optional<std::string> info;
  double mz = 0;
  std::optional<std::vector<double>> fragments;  // none without a fragment group
  friend bool operator==(const ImportedMarker&, const ImportedMarker&) = default;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same
// namespace as ImportedMarker. Without it a failed comparison would not show the values in
// readable form.
void PrintTo(const ImportedMarker& marker, std::ostream* out) {
  *out << marker.name.value_or("-") << " (" << marker.info.value_or("-") << ") " << marker.mz << ':';
  // Told apart from an empty list, which prints nothing after the colon, because the comparison
  // treats the two as different.
  if (!marker.fragments) *out << " no fragment group";
  else
    for (double fragment : *marker.fragments) *out << ' ' << fragment;
}

class MolecularMarkerImportOperationTest : public TextImportTest {
protected:
  // The files of one call go through a single operation, so its counts and errors cover all of
  // them together.
  std::shared_ptr<MolecularMarkerImportOperation> importOf(std::vector<TextFileDescription> descriptions) {
    auto operation = std::make_shared<MolecularMarkerImportOperation>(delegate_.services());
    operation->setProgressManager(progress_);
    operation->setImportFiles(std::move(descriptions));
    run(operation);
    return operation;
  }

  // Columns count from 1, and an m/z column of 0 means there is none. Name and info may be left
  // unset, while the fragment columns come as text that the import itself takes apart.
  TextFileDescription described(std::string_view name, std::string_view text, std::int64_t mzColumn,
                                std::optional<std::int64_t> nameColumn, std::optional<std::int64_t> infoColumn,
                                std::string fragments) {
    TextFileDescription description;
    description.fileURL = file(name, text);
    description.columnSeparationString = ";";
    description.columnNumberOfMarkerMZValue = mzColumn;
    description.columnNumberOfMarkerName = nameColumn;
    description.columnNumberOfMarkerInfo = infoColumn;
    description.columnNumberOfFragmentMZValues = std::move(fragments);
    description.setImportable(true);
    return description;
  }

  MolecularMarkerGroup* onlyGroup(const MolecularMarkerImportOperation& operation) {
    EXPECT_EQ(operation.importedMarkerGroupIDs().size(), 1u);
    // The failed expectation above does not stop the function, so an empty set must not reach
    // begin(). importedMarkers() turns the null into an empty list.
    if (operation.importedMarkerGroupIDs().empty()) return nullptr;
    return static_cast<MolecularMarkerGroup*>(mainContext().objectWithID(*operation.importedMarkerGroupIDs().begin()));
  }

  // The markers of the group by m/z, each with the m/z values of its fragments.
  std::vector<ImportedMarker> importedMarkers(MolecularMarkerGroup* group) {
    std::vector<ImportedMarker> markers;
    if (group == nullptr) return markers;
    for (MolecularMarker* marker : group->molecularMarkers()) {
      // The fragments start out unset and are filled only if the marker has a fragment group. A
      // marker without an m/z value would show as 0, which no expected marker has.
      ImportedMarker imported{marker->name(), marker->info(), marker->mzValue().value_or(0), std::nullopt};
      if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup()) {
        imported.fragments = fragments->markerFragmentsMZValues();
        // Sorted so that the order in which the fragment columns were named or stored does not
        // matter.
        std::ranges::sort(*imported.fragments);
        for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
          EXPECT_EQ(fragment->markerFragmentGroupID(), fragments->objectID());
      }
      markers.push_back(std::move(imported));
    }
    // m/z is the only sort key, so the markers of one test file need different m/z values for a
    // fixed order.
    std::ranges::sort(markers, {}, &ImportedMarker::mz);
    return markers;
  }
};

TEST_F(MolecularMarkerImportOperationTest, ImportsMarkersWithTheirFragments) {
  // The columns are m/z 2, name 1, info 3 and fragments 4 and 5. "  A " loses its blanks as a
  // name, while " first " keeps them as an info. B has the fragments 0 and -5, neither above 0, so
  // it stays a marker without a fragment group. D and E have fragments of 100 but no m/z above 0,
  // so the whole line is dropped, fragments included.
  auto operation = importOf({described("Markers.txt",
                                       "Name;m/z;Info;F1;F2\n  A ;500.1; first ;200.1;300.2\nB;600.2;second;0;-5\n"
                                       "C;700.3\nD;0;zero;100;100\nE;-;none;100;100\n",
                                       2, 1, 3, "4, 5")});

  EXPECT_TRUE(operation->errors().empty());
  MolecularMarkerGroup* group = onlyGroup(*operation);
  ASSERT_NE(group, nullptr);
  // A line without fragments above 0 has no fragment group; one without info beyond its fields
  // has no info; m/z 0 and a field without a number make nothing.
  const std::vector<ImportedMarker> expected = {{"A", " first ", 500.1, std::vector<double>{200.1, 300.2}},
                                                {"B", "second", 600.2, std::nullopt},
                                                {"C", std::nullopt, 700.3, std::nullopt}};
  EXPECT_EQ(importedMarkers(group), expected);
  EXPECT_EQ(group->name(), "Markers");
  EXPECT_TRUE(group->objectStoreMember());
  EXPECT_EQ(group->numberOfMarkers(), 3);
  // Just the two fragments of A count; the values of 100 on the dropped lines D and E must not
  // appear here.
  EXPECT_EQ(group->numberOfMarkerFragments(), 2);
  EXPECT_EQ(operation->numberOfImportedFiles(), 1);
  EXPECT_EQ(operation->numberOfImportedMarkerIons(), 3);
  EXPECT_EQ(operation->numberOfFragmentIons(), 2);
  // Looks at the whole context and not just the imported group, so a fragment group left behind by
  // B, D or E would be noticed.
  EXPECT_EQ(fetched<MarkerFragmentGroup>("MarkerFragmentGroup").size(), 1u);
}

TEST_F(MolecularMarkerImportOperationTest, ALineShorterThanItsNameColumnIsLeftOut) {
  // The name is in column 3 here. "200.5" has a valid m/z but no third field, so no marker is
  // made, whereas a missing info field, as for C above, just leaves the info unset. The line after
  // it is still imported.
  auto operation = importOf({described("Short.txt", "100.5;x;Name1\n200.5\n300.5;y;Name3\n", 1, 3, 2, "")});
  const std::vector<ImportedMarker> expected = {{"Name1", "x", 100.5, std::nullopt},
                                                {"Name3", "y", 300.5, std::nullopt}};
  EXPECT_EQ(importedMarkers(onlyGroup(*operation)), expected);
}

TEST_F(MolecularMarkerImportOperationTest, TheFragmentColumnTextNamesTheFragmentColumns) {
  struct Case {
    const char* what;
    std::string fragments;
    std::optional<std::vector<double>> expected;
  };
  // The line has five fields. " 5;4 " gives the same result as "4, 5", since the helper sorts the
  // fragments. Text that names no column, and column 9 beyond the end of the line, leave the
  // marker without a fragment group instead of dropping it or failing.
  const Case cases[] = {{"4, 5", "4, 5", std::vector<double>{40.5, 50.5}},
                        {"semicolons and blanks", " 5;4 ", std::vector<double>{40.5, 50.5}},
                        {"0, x names none", "0, x", std::nullopt},
                        {"a column beyond the line", "9", std::nullopt},
                        {"empty", "", std::nullopt}};
  for (const Case& c : cases) {
    auto operation = importOf({described(std::string(c.what) + ".txt", "A;100.5;i;40.5;50.5\n", 2, 1, 3, c.fragments)});
    const std::vector<ImportedMarker> markers = importedMarkers(onlyGroup(*operation));
    // Has to be an ASSERT because markers[0] is read next.
    ASSERT_EQ(markers.size(), 1u) << c.what;
    EXPECT_EQ(markers[0].fragments, c.expected) << c.what;
  }
}

TEST_F(MolecularMarkerImportOperationTest, NoDataLineWithinTenLinesIsError56AndLeavesNoGroup) {
  std::string late;
  // These ten lines have "mz" where the number should be and use up the whole search, so the valid
  // eleventh line is not reached.
  for (int line = 0; line < 10; ++line) late += "A;mz\n";
  late += "A;100.5\n";
  // The first file fails because its number comes too late, the second because column 0 names no
  // m/z column, even though its first line holds 100.5.
  auto operation = importOf({described("Late.txt", late, 2, 1, std::nullopt, ""),
                             described("NoMZ.txt", "A;100.5\n", 0, 1, std::nullopt, "")});
  const std::vector<Error> errors = operation->errors();
  // One error for each file: the failure of the first does not keep the second from being
  // processed.
  ASSERT_EQ(errors.size(), 2u);
  for (const Error& error : errors) {
    EXPECT_TRUE(error.is("Tessivane_Error", 56));
    EXPECT_EQ(error.message(), "Could not find the first line with molecular marker values.");
  }
  EXPECT_TRUE(operation->importedMarkerGroupIDs().empty());
  // An empty ID list alone would not show a group that was created and then left in the context,
  // so the stored objects are fetched too.
  EXPECT_TRUE(fetched<MolecularMarkerGroup>("MolecularMarkerGroup").empty());
  EXPECT_TRUE(fetched<MolecularMarker>("MolecularMarker").empty());
}

}  // namespace
}  // namespace tessivane::testing
