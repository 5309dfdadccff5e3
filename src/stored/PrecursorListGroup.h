// PrecursorListGroup - the precursor lists of one fragment-precursor correlation run.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// The group owns a marker fragment group of its own: assigning one stores a copy of it. Used on
// its context's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class MarkerFragmentGroup;
class PrecursorList;

class PrecursorListGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view precursorLists = "precursorLists";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  std::vector<PrecursorList*> precursorLists() const;
  RelationshipSet mutablePrecursorLists();
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  MarkerFragmentGroup* markerFragmentGroup() const;
  // Never links value itself: stores a copy of it made as its objectStoreCopy makes one (named
  // with " copy", holding fragment objects of its own), or nothing for nullptr. An error, with
  // nothing changed, when the copy cannot be made. Setting "markerFragmentGroup" by key links the
  // given group as the store does: only the exchange readers and the undo restore set it so, to
  // link the very group they restore (no pane edits it).
  [[nodiscard]] Expected<void> setMarkerFragmentGroup(MarkerFragmentGroup* value);

  // The candidates of all the group's lists; a list whose candidates cannot be read counts 0.
  std::int64_t numberOfPrecursors() const;

  // ---- descriptions
  std::string kindOfObject() const override { return "Precursor List Group"; }
  std::string objectName() const override { return name().value_or(kindOfObject()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  std::string objectDescription() const override;  // "<n> precursor lists"
  std::string shortObjectDescription() const override { return objectDescription(); }
  // Built on first read and then kept: a list written here replaces it (also by none) for good.
  const std::optional<std::vector<PropertyDescriptor>>& keptPropertiesDescription();
  // The kept rows; none when none are kept.
  std::vector<PropertyDescriptor> propertiesDescription() override;
  void setPropertiesDescription(std::optional<std::vector<PropertyDescriptor>> rows);

  // Key-value setting as the panes edit: "name" takes a text only (anything else leaves the name
  // as it is); every other key as the store takes it.
  [[nodiscard]] Expected<void> setDisplayedValueForKey(std::string_view key, PropertyValue value);

  // A new group named with " copy", with the same chromatogram, a copy of the fragment group
  // (named with a further " copy") and copies of the lists. The copies are removed again when one
  // cannot be made.
  [[nodiscard]] Expected<PrecursorListGroup*> objectStoreCopy();

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "PrecursorListGroup"}; }

private:
  std::vector<PropertyDescriptor> describedProperties();

  bool propertiesBuilt_ = false;
  std::optional<std::vector<PropertyDescriptor>> properties_;
};

}  // namespace tessivane
