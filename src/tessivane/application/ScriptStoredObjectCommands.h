// ScriptStoredObjectCommands - the script object model of the stored entities beside the data
// library's lists: the elements of protein groups, proteins, search results and search groups
// (proteins, peptides), of ion groups (ions), of marker groups (markers, marker sets) and of
// markers (fragments), and the commands sent to them. Each command names its container or object
// by reference in "to":
//   "elements"                                  key, index or name (both optional): the elements of
//                                               the container's list as {"specifier", "name"}
//   "removeValueAtIndex:fromPropertyWithKey:"   index, key: removes that element
//   "addElement:"                               resolvedKeyDictionaryArray: new elements from
//                                               records, answered by their references
//   "quantity:"                                 chromatogram: a marker set's or fragment's quantity
//   "addInObjects:", "moveOutObjects:"          objects: to a search group or a marker set
//   "scriptingSpecifierDescriptor"              the receiver's own reference as its family names
//                                               it (null when it has none)
// A run's spectra are its elements too (ScriptChromatogramElements), and "delete" sent to the
// reference of a run's spectrum deletes it as "removeValueAtIndex:fromPropertyWithKey:" would.
// A reference that names no container of the key fails with objectNotFound; an index outside the
// list with commandFailed (-10000).
//
// Main thread only, over the main context; made once and kept, since the lists of search results
// and search groups are kept between commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptChromatogramElements.h"
#include "tessivane/application/ScriptIdentificationElements.h"
#include "tessivane/application/ScriptIonGroupElements.h"
#include "tessivane/application/ScriptMarkerElements.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;
class MarkerFragment;
class ScriptCommand;
class ScriptCommandTable;
class ScriptDataLibrary;

class ScriptStoredObjectCommands {
public:
  static constexpr std::string_view elementsSelector = "elements";
  static constexpr std::string_view removeSelector = "removeValueAtIndex:fromPropertyWithKey:";
  static constexpr std::string_view addElementSelector = "addElement:";
  static constexpr std::string_view quantitySelector = "quantity:";
  static constexpr std::string_view descriptorSelector = "scriptingSpecifierDescriptor";

  // Both outlive this object.
  ScriptStoredObjectCommands(ManagedObjectContext& context, ScriptDataLibrary& library);

  // Adds every command above to commands; this object outlives the table's use.
  void addTo(ScriptCommandTable& commands);

  Value elements(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value addElement(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value quantity(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value addInObjects(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value moveOutObjects(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value scriptingSpecifierDescriptor(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  // "delete" sent to a run's spectrum.
  Value deleteSpectrum(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);

  ScriptChromatogramElements& chromatogramElements() { return spectra_; }

  // The reference object names itself by: through its containers for the elements of the families
  // above, the data library's for the objects it lists; none for an object no list holds.
  std::optional<ScriptSpecifier> objectSpecifier(ManagedObject& object);

  // The fragment a reference names: the element at its index of the sorted fragments of the marker
  // its container path ends with; nullptr for anything else.
  std::shared_ptr<MarkerFragment> referencedFragment(const Value& reference);

private:
  struct Element {
    std::optional<ScriptSpecifier> specifier;
    std::optional<std::string> name;
  };
  // The elements of container's list of key; none for a key the container has not.
  std::optional<std::vector<Element>> elementsOf(ManagedObject& container, std::string_view key);
  ManagedObject* container(const Value& receiver, ScriptCommand& command);

  ManagedObjectContext& context_;
  ScriptDataLibrary& library_;
  ScriptIdentificationElements identifications_;
  ScriptIonGroupElements ions_;
  ScriptMarkerElements markers_;
  ScriptChromatogramElements spectra_;
};

}  // namespace tessivane
