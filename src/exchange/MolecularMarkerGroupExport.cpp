// MolecularMarkerGroupExport - the text tables and the XML document of a marker group.
#include "exchange/MolecularMarkerGroupExport.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/io/AtomicFile.h"
#include "platform/text/NumberFormatter.h"
#include "platform/text/TabSeparatedField.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/StoredObjectXML.h"

namespace tessivane {
namespace {

// Turns a marker group into up to three tab-separated tables, or into an XML document, and hands
// the finished document to an atomic file write. The text builder sorts chromatograms, sets and
// markers once and uses these same vectors for every table. That shared order holds the output
// together: row numbers are positions in the sorted vectors, and the chromatogram columns of a row
// follow the order of the headings. Changing the order for one table alone would break the
// references between tables.
NumberFormatter tableFormatter(int maximumFractionDigits, std::string_view decimalSeparator) {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(false);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  formatter.setDecimalSeparator(std::string(decimalSeparator));
  return formatter;
}

// Takes the vector by value, so the group's own order is untouched. Names compare as plain
// strings, so "Set 10" comes before "Set 2", and objects of equal name keep the order in which
// they were given.
template <typename T>
std::vector<T*> sortedByName(std::vector<T*> objects) {
  std::ranges::stable_sort(objects, {}, [](const T* object) { return object->name(); });
  return objects;
}

// Compares the optional names themselves: a chromatogram without a name sorts before one with a
// name, the empty name included.
std::vector<Chromatogram*> sortedChromatograms(std::vector<Chromatogram*> chromatograms) {
  std::ranges::stable_sort(chromatograms, {}, [](const Chromatogram* run) { return run->chromatogramName(); });
  return chromatograms;
}

std::string chromatogramHeading(const Chromatogram& chromatogram) {
  std::optional<std::string> name = chromatogram.chromatogramName();
  return tabSeparatedField(name && !name->empty() ? *name : std::string("Chromatogram"));
}

// Per chromatogram: its name, "<name> (<reference group>)" when it has a molecular reference group
// and the table shows reference quantities, then the trailing headings of the table.
std::string chromatogramHeadings(const std::vector<Chromatogram*>& chromatograms, bool withReferences,
                                 std::initializer_list<std::string_view> trailing) {
  std::string headings;
  // With a chromatogram "A", its reference group "Std" and the trailing heading "Detection
  // Quality", this adds "\tA\tA (Std)\tDetection Quality"; without a reference group it adds
  // "\tA\tDetection Quality". Each heading brings its own leading tab, so the result can follow
  // the fixed columns directly.
  for (const Chromatogram* chromatogram : chromatograms) {
    const std::string name = chromatogramHeading(*chromatogram);
    headings += '\t' + name;
    const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup();
    if (withReferences && references != nullptr)
      headings += '\t' + tabSeparatedField(fmt::format("{} ({})", name, references->name().value_or(std::string())));
    for (std::string_view heading : trailing) (headings += '\t') += heading;
  }
  return headings;
}

// Raises the caller's number before using it, so a counter starting at 0 numbers the tables
// without gaps: in a group without sets the marker table is Table 1.
void appendTable(std::string& text, int& tableNumber, std::string_view title, const std::string& header,
                 const std::string& rows) {
  text += fmt::format("Table {}: {}\n", ++tableNumber, title);
  text.append(52, '_');
  text += "\n\n";
  text += header;
  text += '\n';
  text += rows;
  text += "\n\n\n";
}

}  // namespace

std::string molecularMarkerGroupText(const MolecularMarkerGroup& group, std::string_view decimalSeparator) {
  const std::vector<Chromatogram*> chromatograms = sortedChromatograms(group.chromatograms());
  const std::vector<MarkerSet*> sets = sortedByName(group.markerSets());
  const std::vector<MolecularMarker*> markers = sortedByName(group.molecularMarkers());
  const NumberFormatter quantities = tableFormatter(0, decimalSeparator);
  const NumberFormatter mzValues = tableFormatter(4, decimalSeparator);
  const NumberFormatter times = tableFormatter(3, decimalSeparator);
  std::string text;
  int tableNumber = 0;
  if (!sets.empty()) {
    std::string rows;
    // No separator stands between number and description, so the columns line up with the header
    // only if the description starts with its own tab.
    for (std::size_t index = 0; index < sets.size(); ++index)
      rows += fmt::format("{}{}\n", index + 1, sets[index]->descriptionAsTextWithSortedChromatograms(chromatograms, quantities));
    appendTable(text, tableNumber, "Marker Sets",
                "MarkerSet ID\tName\tInfo\tNumber of Markers" + chromatogramHeadings(chromatograms, true, {"Detection Quality"}),
                rows);
  }
  if (markers.empty()) return text;
  std::string rows;
  // The sorted sets are passed along so that a marker's set can be given by the same number as in
  // the first table.
  for (std::size_t index = 0; index < markers.size(); ++index)
    rows += fmt::format("{}{}\n", index + 1,
                        markers[index]->descriptionAsTextWithSortedChromatograms(chromatograms, sets, mzValues, times,
                                                                                 quantities));
  appendTable(text, tableNumber, "Molecular Markers",
              "Marker ID\tName\tm/z\tRetention Time\tInfo\tNumber of Fragments\tMarker Set ID\tMarker Set Name" +
                  chromatogramHeadings(chromatograms, true, {"Retention Time", "Detection Quality"}),
              rows);
  rows.clear();
  // Walks the same sorted markers, so the ID matches the marker table. A marker without a fragment
  // group is skipped but keeps its number: if only the first and third have one, the IDs are 1 and
  // 3.
  for (std::size_t index = 0; index < markers.size(); ++index) {
    const MarkerFragmentGroup* fragmentGroup = markers[index]->markerFragmentGroup();
    if (fragmentGroup == nullptr) continue;
    // Sorting a list of plain pointers leaves the fragment group's own list in its order.
    std::vector<const MarkerFragment*> fragments;
    for (const auto& fragment : fragmentGroup->fragmentList()) fragments.push_back(fragment.get());
    std::ranges::stable_sort(fragments, {}, [](const MarkerFragment* fragment) { return fragment->mzValue(); });
    const std::string name = tabSeparatedField(markers[index]->name().value_or(std::string()));
    for (const MarkerFragment* fragment : fragments)
      rows += fmt::format("{}\t{}{}\n", index + 1, name,
                          fragment->descriptionAsTextWithSortedChromatograms(chromatograms, mzValues, quantities));
  }
  // Reached whenever there are markers; without any fragments the table has its header and no
  // rows.
  appendTable(text, tableNumber, "Marker Fragments",
              "Marker ID\tMarker Name\tFragment m/z" + chromatogramHeadings(chromatograms, false, {"Detection Quality"}),
              rows);
  return text;
}

Expected<void> saveMolecularMarkerGroupAsText(const MolecularMarkerGroup& group, const std::filesystem::path& file,
                                              std::string_view decimalSeparator) {
  // Counts as success, so the result does not tell a caller that no file was written.
  if (file.empty()) return {};
  return writeFileAtomically(file, molecularMarkerGroupText(group, decimalSeparator));
}

Expected<void> saveMolecularMarkerGroupAsXML(MolecularMarkerGroup& group, const std::filesystem::path& file,
                                             std::string_view namespaceURI) {
  if (file.empty()) return {};
  const std::vector<std::string> declarations = MolecularMarkerGroup::dtdDescription();
  // The document is complete in memory before the write begins.
  return writeFileAtomically(
      file, namespacedDescriptionDocument("molecularMarkerGroup", group.xmlDescription(), declarations, namespaceURI));
}

}  // namespace tessivane
