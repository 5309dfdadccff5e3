// PaneFactoryTable - which display a data collection makes for an object: the object's class (and
// the classes it derives from) and the asked view type ("typeOfView", or none) pick the first row
// that matches; the row names the manager class, its nib (the pane's view type), how the manager
// is made and the collection's relationships that take the object (and, for the spectrum and map
// panes, the manager's represented object). No row: the object has no display.
//
// A row's view type rule: named (that type only), other (any type but the row's sibling's, or
// none), any, none (only without a view type). Its class rule: exactly (the object's own class) or
// kind of (that class or one derived from it).
//
// Also the inverse: from a pane's nib, the view type and context that make an equal pane again.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

enum class ClassRule { exactly, kindOf };
enum class ViewTypeRule { named, other, any, none };
// The manager's initialiser: with nib alone (the object becomes its represented object), with the
// spectrum, chromatogram or sequence, or with the represented object and no nib.
enum class PaneCreation { withNib, withSpectrum, withChromatogram, withSequence, withRepresentedObject };

struct PaneFactoryRow {
  int number = 0;
  std::vector<std::string> objectClasses = {};
  ClassRule classRule = ClassRule::kindOf;
  ViewTypeRule viewTypeRule = ViewTypeRule::any;
  std::string viewType = {};  // for a named rule
  std::string managerClass = {};
  std::string nib = {};  // empty: none
  PaneCreation creation = PaneCreation::withNib;
  std::string objectJoins = {};             // relationship key, empty: none
  std::string representedObjectJoins = {};  // relationship key, empty: none
};

namespace PaneFactoryTable {

inline constexpr std::string_view typeOfViewKey = "typeOfView";
inline constexpr std::string_view xAxisLabelKey = "xAxisLabel";
inline constexpr std::string_view yAxisLabelKey = "yAxisLabel";
inline constexpr std::string_view contentInfoKey = "contentInfo";
inline constexpr std::string_view defaultXAxisLabel = "x-Axis";
inline constexpr std::string_view defaultYAxisLabel = "y-Axis";
inline constexpr std::string_view dataGraphNib = "DataGraphView";

// The rows of the collection's displays, in the order they are tried.
const std::vector<PaneFactoryRow>& collectionRows();

// The first row of rows for an object whose class is classLineage[0], derived from the classes
// after it (nearest first); nullptr when none matches.
const PaneFactoryRow* rowFor(std::span<const std::string> classLineage, std::optional<std::string_view> viewType,
                             std::span<const PaneFactoryRow> rows);
// Whether any row names className (as its own class): an object of another class has no row.
bool namesClass(std::span<const PaneFactoryRow> rows, std::string_view className);

// The view type a pane of nib was asked for with, or none for the nibs a view type does not pick.
std::optional<std::string_view> viewTypeOfNib(std::string_view nib);
// The context that makes an equal pane again: the view type and, for a data graph pane, its labels
// and content info, each when not empty; none (the caller's context stays) when there is neither a
// view type nor an x-axis label.
std::optional<std::map<std::string, std::string>> recreationContext(std::string_view nib, std::string_view xAxisLabel,
                                                                   std::string_view yAxisLabel,
                                                                   std::string_view contentInfo);
// Whether a pane of nib shows the spectrum of its represented spectrum view, or the chromatogram
// of its represented map, rather than its represented object.
bool showsSpectrumOfView(std::string_view nib);
bool showsChromatogramOfMap(std::string_view nib);

// The nib of a spectrum pane rebuilt for a spectrum of exactly spectrumClass; none for a class no
// spectrum pane shows.
std::optional<std::string_view> recoveredSpectrumNib(std::string_view spectrumClass);

}  // namespace PaneFactoryTable
}  // namespace tessivane
