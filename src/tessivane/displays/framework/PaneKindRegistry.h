// PaneKindRegistry - the closed list of display kinds: for each manager class its archive tag (the
// class name), the version of its archive, how to make an empty one for decoding, and the display
// factory that makes one for a data object and view type. The registry names no kind itself: each
// display folder registers its own kinds, and displays/kinds gathers them for the application.
//
// A manager's archive holds "class" (the tag), "version" and the manager's typed state. Decoding
// never fails outright: an unknown tag, another version or state of the wrong types answers a
// plain manager marked couldNotBeRestored, so that a collection's displays fail one by one.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/displays/framework/RepresentedObject.h"

namespace tessivane {

class DisplayPane_DisplayManager;

struct PaneKind {
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;

  std::string tag;
  std::uint8_t version = 1;
  std::function<Manager()> makeEmpty;
  // A manager showing dataObject under context ("typeOfView" names the view type), or nullptr when
  // this kind does not show it; none for kinds that are only decoded.
  std::function<Manager(const RepresentedObject& dataObject, const Value::Dictionary& context)> factory;
  // The zoom window shows a copy of such a display (through its archive) even when it shows a
  // stored object, which otherwise gets a new display from the factory: for displays of runs and
  // alignments, whose state the copy keeps.
  bool zoomsByCopy = false;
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

  // The display factory: the first kind that makes a manager for the object; nullptr for none.
  std::shared_ptr<DisplayPane_DisplayManager> newViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                           const Value::Dictionary& context) const;

  Data encode(const DisplayPane_DisplayManager& manager) const;
  // Never nullptr: a manager that cannot be read back is a plain one marked couldNotBeRestored.
  std::shared_ptr<DisplayPane_DisplayManager> decode(std::span<const std::uint8_t> archive) const;

private:
  std::map<std::string, PaneKind, std::less<>> kinds_;
  std::vector<std::string> order_;
};

}  // namespace tessivane
