// MolecularMarkerImportOperation - marker tables into new marker groups.
#include "textimport/MolecularMarkerImportOperation.h"

#include <string>
#include <string_view>

#include "platform/core/ResultIntent.h"
#include "platform/core/Uuid.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "textimport/MarkerTableAnalysis.h"
#include "textimport/TableColumnRecognition.h"
#include "textimport/TextLineReader.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

constexpr std::string_view markersNotSavedMessage = "Error when saving the library file when importing molecular marker.";

// The fragment columns named by a text such as "4, 5": each piece between "," and ";" whose integer
// value is above 0, in the order of the text.
std::vector<std::size_t> fragmentColumnIndexes(std::string_view text) {
  // Columns are counted from 1 in the text and from 0 in the result, so "4, 5" gives {3, 4}.
  // Repeats are kept: "4,4" gives {3, 3}, and a line then yields two equal fragments.
  std::vector<std::size_t> columns;
  std::size_t start = 0;
  // The bound includes text.size(), so that an empty piece after a last separator is still looked
  // at. The last piece ends at text.size(), which moves start one past it and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",;", start);
    if (end == std::string_view::npos) end = text.size();
    // The test for above 0 comes before the cast, as 0 minus 1 would wrap to a huge unsigned
    // index.
    if (const std::int32_t number = fieldIntegerValue(text.substr(start, end - start)); number > 0)
      columns.push_back(static_cast<std::size_t>(number) - 1);
    start = end + 1;
  }
  return columns;
}

// The columns of the description as indexes into a split line. An index may still lie beyond a
// short line, so it is compared with fields.size() before use.
struct MarkerColumns {
  std::optional<std::size_t> name;
  std::optional<std::size_t> info;
  std::optional<std::size_t> mzValue;
  std::vector<std::size_t> fragments;

  explicit MarkerColumns(const TextFileDescription& description)
      : name(TextFileDescription::columnIndex(description.columnNumberOfMarkerName)),
        info(TextFileDescription::columnIndex(description.columnNumberOfMarkerInfo)),
        mzValue(TextFileDescription::columnIndex(description.columnNumberOfMarkerMZValue)),
        fragments(fragmentColumnIndexes(description.columnNumberOfFragmentMZValues.value_or(std::string()))) {}
};

// A marker line: its m/z field and every fragment field it has hold no value letter.
bool isMarkerDataLine(const std::vector<std::string_view>& fields, const MarkerColumns& columns) {
  // Without an m/z column no line passes, so no first line is found and the import stops. That is
  // why the import loop can dereference columns.mzValue without a test of its own.
  if (!columns.mzValue || *columns.mzValue >= fields.size() || holdsValueLetter(fields[*columns.mzValue])) return false;
  // Lines may hold fewer fragments than there are fragment columns: a column beyond the end of the
  // line does not disqualify it.
  for (std::size_t fragment : columns.fragments)
    if (fragment < fields.size() && holdsValueLetter(fields[fragment])) return false;
  return true;
}

// Tries the first tableAnalysisLineCount lines and returns the position in text at which the first
// marker line starts, for a second reader to begin there.
std::optional<std::size_t> firstMarkerLinePosition(std::string_view text, std::string_view separator,
                                                   const MarkerColumns& columns) {
  TextLineReader reader(text);
  for (std::size_t attempt = 0; attempt < tableAnalysisLineCount; ++attempt) {
    // Taken before the read, which moves the reader on to the next line. Taken afterwards, the
    // first marker would be lost.
    const std::size_t lineStart = reader.position();
    std::optional<std::string_view> line = reader.readLine();
    if (!line) return std::nullopt;  // every later read fails as well
    if (isMarkerDataLine(splitTableFields(*line, separator), columns)) return lineStart;
  }
  return std::nullopt;
}

}  // namespace

MolecularMarkerImportOperation::MolecularMarkerImportOperation(ProcessServices services)
    : TextImportOperation(std::move(services),
                          {.missingStoreMessage = missingStoreMessage, .cancellationHandlerBeforeStoreCheck = false}) {}

std::vector<TextFileDescription> MolecularMarkerImportOperation::analyzeFilesForImport(
    const std::vector<std::filesystem::path>& urls) {
  std::vector<TextFileDescription> descriptions;
  // Files without a description are left out, so the result can be shorter than urls and must not
  // be matched to it by index.
  for (const std::filesystem::path& url : urls)
    if (std::optional<TextFileDescription> description = analyzeMolecularMarkerFile(url))
      descriptions.push_back(std::move(*description));
  return descriptions;
}

std::optional<TextFileDescription> MolecularMarkerImportOperation::analyzeMolecularMarkerFile(
    const std::filesystem::path& url) {
  return MarkerTableAnalysis::analyzeFile(url);
}

// Only inserts the group into the context and names it. It is stored with its markers by the save
// at the end of importMarkerIonsIntoMarkerGroup.
Expected<ManagedObject*> MolecularMarkerImportOperation::makeGroup(ManagedObjectContext& context,
                                                                   const std::string& name) {
  Expected<MolecularMarkerGroup*> group = context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  if (!group) return unexpected(group.error());
  (*group)->setName(name);
  (*group)->setObjectStoreMember(true);
  return *group;
}

bool MolecularMarkerImportOperation::importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) {
  // The cast is unchecked and holds only for a group of the type that makeGroup inserts.
  return importMarkerIonsIntoMarkerGroup(description, static_cast<MolecularMarkerGroup*>(&group));
}

// Uses the same code and message as a failure within the file, so only the reason passed along
// tells the two apart.
Error MolecularMarkerImportOperation::fileStepSaveError(const Error& reason) const {
  return textImportError(notSavedCode, std::string(markersNotSavedMessage), &reason);
}

// Finds the first marker line, then reads from there to the end of the text, making one marker per
// usable line and a fragment group where the line has fragments. The counts are kept in locals and
// reach the group before the save and the operation's totals after it, so a file that fails adds
// nothing to the totals.
bool MolecularMarkerImportOperation::importMarkerIonsIntoMarkerGroup(const TextFileDescription& description,
                                                                     MolecularMarkerGroup* group) {
  // A group that is null or has no context gives false without an error being added.
  if (group == nullptr || group->managedObjectContext() == nullptr) return false;
  ManagedObjectContext& context = *group->managedObjectContext();
  const MarkerColumns columns(description);
  const std::string separator = description.columnSeparationString.value_or(std::string());
  const std::filesystem::path url = description.fileURL.value_or(std::filesystem::path());

  std::int64_t markers = 0;
  std::int64_t fragments = 0;
  // Returns false so that a failed insertion or save can be reported and left with in one return
  // statement.
  auto failed = [&](const Error& error) {
    addError(textImportError(notSavedCode, std::string(markersNotSavedMessage), &error));
    return false;
  };
  // A file that is not reachable skips the reading: the group is then saved with counts of 0, and
  // the result is true.
  if (isReachableRegularFile(url)) {
    Expected<std::string> read = readTextTableFile(url);
    // A failed read counts as an empty text. The text, and the fields split from it, are views
    // into the string held by read, which must therefore outlive the loop; names and infos are
    // copied out.
    const std::string_view text = read ? std::string_view(*read) : std::string_view();
    std::optional<std::size_t> start = firstMarkerLinePosition(text, separator, columns);
    if (!start) {
      addError(textImportError(firstLineNotFoundCode, "Could not find the first line with molecular marker values."));
      return false;
    }
    TextLineReader reader(text, *start);
    while (std::optional<std::string_view> line = reader.readLine()) {
      const std::vector<std::string_view> fields = splitTableFields(*line, separator);
      // The m/z and name columns are required of each line, while info and fragments may be
      // missing. The test comes before the insertion, so that a passed line leaves no object
      // behind.
      if (*columns.mzValue >= fields.size() || (columns.name && *columns.name >= fields.size())) continue;
      const double mzValue = fieldDoubleValue(fields[*columns.mzValue]);
      // Written as a negation so that NaN is passed over too; a test for mzValue <= 0 would let it
      // through.
      if (!(mzValue > 0)) continue;
      Expected<MolecularMarker*> marker = context.insertNewObject<MolecularMarker>("MolecularMarker");
      if (!marker) return failed(marker.error());
      (*marker)->setMolecularMarkerGroup(group);
      // The name is trimmed, whereas the info is stored as it stands in the line.
      if (columns.name) (*marker)->setName(std::string(trimmedTableField(fields[*columns.name])));
      if (columns.info && *columns.info < fields.size()) (*marker)->setInfo(std::string(fields[*columns.info]));
      (*marker)->setMzValue(mzValue);
      // Counted before the fragments are read, as a marker without fragments is kept as well.
      ++markers;

      // The group is made before it is known whether the line has fragments, because each fragment
      // takes the group's ID in its constructor. If none follows, it is deleted again.
      Expected<MarkerFragmentGroup*> fragmentGroup = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
      if (!fragmentGroup) return failed(fragmentGroup.error());
      (*fragmentGroup)->setMolecularMarker(*marker);
      // The fragments name their group by its object ID, which is permanent from the insertion on.
      const ManagedObjectID fragmentGroupID = (*fragmentGroup)->objectID();
      MarkerFragmentSet lineFragments;
      // With fragment columns {3, 4, 5} and a line of five fields whose last is "0", column 3 can
      // give a fragment, column 4 is passed over for its value and column 5 for lying beyond the
      // line.
      for (std::size_t column : columns.fragments) {
        if (column >= fields.size()) continue;
        const double fragmentMZ = fieldDoubleValue(fields[column]);
        if (!(fragmentMZ > 0)) continue;
        lineFragments.push_back(std::make_shared<MarkerFragment>(fragmentMZ, &context, Uuid::random(), fragmentGroupID));
      }
      if (lineFragments.empty()) {
        mustSucceed(context.deleteObject(*fragmentGroup));  // made just now in this context: deleting it cannot fail
        continue;
      }
      fragments += static_cast<std::int64_t>(lineFragments.size());
      (*fragmentGroup)->addMarkerFragments(lineFragments);
    }
  }
  // Set before the save, so that the stored counts agree with the stored markers whatever follows.
  // The group is new, so raising its counts by the file's sets them.
  group->setNumberOfMarkers(markers);
  group->setNumberOfMarkerFragments(fragments);
  if (Expected<void> saved = saveWorkingContext(context); !saved) return failed(saved.error());
  // The totals run over all files of the operation and are raised only once the save has
  // succeeded.
  numberOfImportedMarkerIons_ += markers;
  numberOfFragmentIons_ += fragments;
  return true;
}

}  // namespace tessivane
