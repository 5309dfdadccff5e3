// PaneKindRegistry - the closed list of display kinds: for each manager class its archive tag (the
// class name), the version of its archive, how to make an empty one for decoding, and the display
// factory that makes one for a data object and view type. The registry names no kind itself: each
// display folder registers its own kinds, and displays/kinds gathers them for the application.
//
// Which kind shows an object is decided by the collection's factory table (PaneFactoryTable): the
// object's class lineage (its entity and the entities it derives from, or the names registered for
// a model type) and the view type pick a row, and the kind whose tag is the row's manager class
// makes the manager. A kind adds rows of its own with addRow, tried before the collection's rows
// (a view type of its own for objects the table shows otherwise); a row whose kind is not
// registered gives no display. Objects of a class that no row names (displays outside collections, such as
// the tests' own kinds) are offered to the kinds in turn.
//
// A manager's archive holds "class" (the tag), "version" and the manager's typed state. Decoding
// never fails outright: an unknown tag, another version or state of the wrong types answers a
// plain manager marked couldNotBeRestored, so that a collection's displays fail one by one.
// Every manager the registry makes gets the environment its caller hands it (PaneEnvironment).
//
// A folder also lends the kinds of the folders below it what they cannot name: the pane class of a
// nib of their managers (the spectrum manager's "ChromSpectrumView" makes the chromatogram folder's
// pane) and where a spectrum pane's chromatogram sheet shows its choice. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"

class QDialog;

namespace tessivane {

class Chromatogram;
class DelayedTaskScheduler;
class DisplayPane;
class DisplayPane_DisplayManager;
struct PaneEnvironment;

struct PaneKind {
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;

  std::string tag;
  std::uint8_t version = 1;
  std::function<Manager(const PaneEnvironment& environment)> makeEmpty;
  // A manager showing dataObject under context ("typeOfView" names the view type), or nullptr when
  // this kind does not show it; none for kinds that are only decoded.
  std::function<Manager(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                        const Value::Dictionary& context)>
      factory;
  // The zoom window shows a copy of such a display (through its archive) even when it shows a
  // stored object, which otherwise gets a new display from the factory: for displays of runs and
  // alignments, whose state the copy keeps.
  bool zoomsByCopy = false;
  // A manager of nib showing a member of a collection whose panes are rebuilt (a spectrum view or a
  // map that exists already, where the factory would make a new one); none: the factory is asked.
  std::function<Manager(const PaneEnvironment& environment, const RepresentedObject& member, std::string_view nib)>
      recover = {};
};

// A manager the factory made, and the row of the factory table that chose it (none when a kind
// outside the table made it).
struct MadePane {
  std::shared_ptr<DisplayPane_DisplayManager> manager;
  const PaneFactoryRow* row = nullptr;
};

class PaneKindRegistry {
public:
  static constexpr std::string_view classKey = "class";
  static constexpr std::string_view versionKey = "version";
  static constexpr std::string_view viewTypeKey = "typeOfView";

  // The application's registry, filled at start by registerPaneKinds (displays/kinds).
  static PaneKindRegistry& shared();

  // Adds kind, replacing one of the same tag.
  void add(PaneKind kind);
  const PaneKind* kind(std::string_view tag) const;
  // The tags of the kinds in the order they were first added, which is the order the factory asks.
  const std::vector<std::string>& tags() const { return order_; }

  PaneKindRegistry();

  // Adds a row tried before the collection's rows (after the rows added before it).
  void addRow(PaneFactoryRow row);
  const std::vector<PaneFactoryRow>& rows() const { return rows_; }
  // The class lineage of models of type (its own class name first), for the factory table.
  void registerModelClass(std::type_index type, std::vector<std::string> lineage);
  std::vector<std::string> classLineage(const RepresentedObject& dataObject) const;
  // The row of the factory table for the object and context; nullptr for none.
  const PaneFactoryRow* rowFor(const RepresentedObject& dataObject, const Value::Dictionary& context) const;

  // The display factory: the manager of the row chosen for the object, nullptr when there is none.
  std::shared_ptr<DisplayPane_DisplayManager> newViewControllerForDataObject(const PaneEnvironment& environment,
                                                                             const RepresentedObject& dataObject,
                                                                             const Value::Dictionary& context) const;
  MadePane makePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                    const Value::Dictionary& context) const;
  // A manager of nib for an existing member of a collection (recovery), or nullptr.
  std::shared_ptr<DisplayPane_DisplayManager> recoveredPane(const PaneEnvironment& environment,
                                                            std::string_view managerClass, std::string_view nib,
                                                            const RepresentedObject& member) const;

  // "Is a" tests of manager classes by name, registered by the folders that own the classes.
  void registerKindTest(std::string className, std::function<bool(const DisplayPane_DisplayManager&)> test);
  // Whether manager is of the named class or derives from it; false for a class without a test.
  bool isKindOf(const DisplayPane_DisplayManager& manager, std::string_view className) const;

  // Makes the pane of manager, a manager of the nib it is registered for, or answers nullptr for the
  // manager's own pane.
  using PaneMaker = std::function<DisplayPane*(DisplayPane_DisplayManager& manager, DelayedTaskScheduler& scheduler)>;
  // Registers maker for nib, replacing the one before.
  void registerPaneMaker(std::string nib, PaneMaker maker);
  // The maker registered for nib, or nullptr.
  const PaneMaker* paneMaker(std::string_view nib) const;
  // Shows the choice of run in requester's chromatogram sheet (its return code, the fragment form
  // or not) in a chromatogram pane.
  using ChromatogramSheetResult = std::function<void(DisplayPane& requester, Chromatogram& run, int returnCode,
                                                     bool fragment, const QDialog& sheet)>;
  void registerChromatogramSheetResult(ChromatogramSheetResult result) { chromatogramSheetResult_ = std::move(result); }
  // None while no chromatogram panes are registered.
  const ChromatogramSheetResult& chromatogramSheetResult() const { return chromatogramSheetResult_; }

  Data encode(const DisplayPane_DisplayManager& manager) const;
  // Never nullptr: a manager that cannot be read back is a plain one marked couldNotBeRestored.
  std::shared_ptr<DisplayPane_DisplayManager> decode(const PaneEnvironment& environment,
                                                     std::span<const std::uint8_t> archive) const;

private:
  std::map<std::string, PaneKind, std::less<>> kinds_;
  std::vector<std::string> order_;
  std::vector<PaneFactoryRow> rows_;
  std::size_t addedRows_ = 0;
  std::map<std::type_index, std::vector<std::string>> modelLineages_;
  std::map<std::string, std::function<bool(const DisplayPane_DisplayManager&)>, std::less<>> kindTests_;
  std::map<std::string, PaneMaker, std::less<>> paneMakers_;
  ChromatogramSheetResult chromatogramSheetResult_;
};

}  // namespace tessivane
