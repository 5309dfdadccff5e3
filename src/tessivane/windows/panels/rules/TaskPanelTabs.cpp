// TaskPanelTabs - the task panel's tabs, their sizes, controls and parameter fields.
#include "tessivane/windows/panels/rules/TaskPanelTabs.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tessivane {
namespace {

// The tag ties a row to the rest of the panel: taskControl finds rows by it, and TaskPanelPicking
// sends the chromatogram's name to tag 9. Tags must be unique within a table, because the lookup
// takes the first match. In all three tables a row has a key exactly when its kind is real or
// whole. The row order is also the order in which parameterFieldProblem checks the fields.
constexpr TaskControl precursorSelectionControls[] = {
    {1, "lower m/z of the range", "m/z range to select precursors from", "precursorSelection_mzLow", TaskFieldNumber::real},
    {2, "upper m/z of the range", "m/z range to select precursors from", "precursorSelection_mzHigh", TaskFieldNumber::real},
    {3, "absolute intensity threshold", "Precursors below this intensity will not be selected.",
     "precursorSelection_intensityThreshold", TaskFieldNumber::real},
    {4, "relative intensity threshold",
     "Precursors with an intensity below this percentage of the maximal intensity in their spectrum will not be "
     "selected.",
     "precursorSelection_relativeIntensityThreshold", TaskFieldNumber::real},
    {5, "dynamic exclusion time", "Time a selected precursor's m/z is excluded from being reselected.",
     "precursorSelection_dynamicExclusionTime", TaskFieldNumber::real},
    // The key keeps the spelling it has in the users' defaults files.
    {6, "preferred charge state",
     "Precursors with this charge state will be preferred to other potential precursors for selection.",
     "precursorSelection_preferedChargeState", TaskFieldNumber::whole},
    {7, "precursors per spectrum", "Maximum number of precursors selected per spectrum.",
     "precursorSelection_preselectedPrecursors", TaskFieldNumber::whole},
    {8, "acquisition time per fragment spectrum", "The simulated acquisition time per acquired fragment spectrum.",
     "precursorSelection_acquisitionTimePerSpectrum", TaskFieldNumber::real},
    {9, "chosen chromatogram", "Name of the selected chromatogram to simulate precursor selection upon.", "",
     TaskFieldNumber::none},
    {10, "chromatogram button", "Selects the currently active chromatogram to simulate precursor selection.", "",
     TaskFieldNumber::none},
};

// Button 2 belongs to name field 1 and button 4 to name field 3. pickTarget relies on these
// numbers, so renumbering a row means changing it and its tables as well.
constexpr TaskControl ionGroupComparisonControls[] = {
    {1, "reference ion group", "", "", TaskFieldNumber::none},
    {2, "reference button", "Select the active group from the main window as reference group.", "",
     TaskFieldNumber::none},
    {3, "compare ion group", "", "", TaskFieldNumber::none},
    {4, "compare button", "Select the active group from the main window as compare group.", "", TaskFieldNumber::none},
    {5, "m/z tolerance", "+/- tolerance in m/z for considering two chromatographic ions identical",
     "ionGroupComparison_mzTolerance", TaskFieldNumber::real},
    {6, "time tolerance", "+/- tolerance in time for considering two chromatographic ions identical",
     "ionGroupComparison_timeTolerance", TaskFieldNumber::real},
    {7, "launch button", "Launches the comparison of the reference group to the compare group.", "",
     TaskFieldNumber::none},
};

// Tags 1 to 4 pair up as for the ion groups, and pickTarget relies on them in the same way. The
// result field has the kind none, so its text is not checked as a number.
constexpr TaskControl databaseSearchControls[] = {
    {1, "Database Search", "", "", TaskFieldNumber::none},
    {2, "Database Search button",
     "Select the active group from the main window as Database Search in the real database.", "",
     TaskFieldNumber::none},
    {3, "decoy Database Search", "", "", TaskFieldNumber::none},
    {4, "decoy Database Search button",
     "Select the active group from the main window as Database Search in a decoy database.", "", TaskFieldNumber::none},
    {5, "tolerated false positive rate", "Tolerated false positive rate in the Database Search after thresholding",
     "databaseSearchSignificance_falsePositiveRate", TaskFieldNumber::real},
    {6, "result", "", "", TaskFieldNumber::none},
    {7, "launch button",
     "Determines the score threshold in the real Database Search so that the group of identifications with scores "
     "beyond this threshold will contain not more false positive hits than indicated by the tolerated false positive "
     "rate.",
     "", TaskFieldNumber::none},
};

// taskTabDescription uses the enumerator's value as the index, so each entry must stand at the
// position of its tab. Swapped entries would still compile and give one tab the size and controls
// of another.
constexpr std::array<TaskTabDescription, 3> descriptions = {{
    {TaskTab::precursorSelection, "PrecursorSelection", 322.0, 564.0, precursorSelectionControls},
    {TaskTab::ionGroupComparison, "IonGroupComparison", 345.0, 500.0, ionGroupComparisonControls},
    {TaskTab::databaseSearch, "DatabaseSearch", 370.0, 425.0, databaseSearchControls},
}};

// The order in which allTaskTabs lists the tabs; unlike the table above, it is not indexed by the
// enumerator's value here.
constexpr std::array<TaskTab, 3> tabs = {TaskTab::precursorSelection, TaskTab::ionGroupComparison,
                                         TaskTab::databaseSearch};

// Returns a view into the caller's text, so that text must outlive the result. The test for empty
// comes first in both loops because front and back need at least one character; text of nothing
// but blanks ends up empty.
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The value is used as an index without a check, so tab must be one of the enumerators in the
// table. The reference stays valid for the whole run of the program.
const TaskTabDescription& taskTabDescription(TaskTab tab) { return descriptions[static_cast<std::size_t>(tab)]; }

std::span<const TaskTab> allTaskTabs() { return tabs; }

// The comparison is exact, upper and lower case included; an unknown identifier gives none.
std::optional<TaskTab> taskTabWithIdentifier(std::string_view identifier) {
  for (const TaskTabDescription& description : descriptions)
    if (description.identifier == identifier) return description.tab;
  return std::nullopt;
}

// The tab is needed because tags repeat between tabs: 5 is the dynamic exclusion time in one and
// the m/z tolerance in another. The pointer leads into the constant tables, so the caller must not
// free it, and it is null for an unknown tag.
const TaskControl* taskControl(TaskTab tab, int tag) {
  for (const TaskControl& control : taskTabDescription(tab).controls)
    if (control.tag == tag) return &control;
  return nullptr;
}

// Keeps the origin of the given frame and replaces its size, so the old width and height have no
// effect on the result.
Rect frameForTaskTab(const Rect& frame, TaskTab tab) {
  const TaskTabDescription& description = taskTabDescription(tab);
  return Rect{frame.x, frame.y, description.width, description.height};
}

// Takes the text only when all of it, blanks at the ends aside, is one finite number. " 7 " and
// "+7" give 7, while "7 Da" and "7,5" give none. The kind whole goes by the value and not the
// spelling: "2.0" and "1e3" pass, "2.5" does not.
std::optional<double> numberInTaskField(std::string_view text, TaskFieldNumber kind) {
  text = trimmed(text);
  // Has to come before the look at the first character, which an empty view does not have.
  if (text.empty() || kind == TaskFieldNumber::none) return std::nullopt;
  // from_chars reads a leading minus but not a plus. A lone "+" leaves nothing to read, which
  // from_chars reports as an error.
  if (text.front() == '+') text.remove_prefix(1);
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops without an error at the first character it cannot use, so the test of end is
  // what refuses "12abc". It also reads "inf" and "nan", which the isfinite test turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
  if (kind == TaskFieldNumber::whole && number != std::trunc(number)) return std::nullopt;
  return number;
}

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, whatever the locale. numberInTaskField therefore gets a finite number back unchanged:
// 0.1 becomes "0.1" and not a long row of digits.
std::string taskFieldText(double number) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  if (error != std::errc()) return {};
  // to_chars writes no terminating null, so the string is built from the start and end pointers.
  return std::string(buffer.data(), end);
}

}  // namespace tessivane
