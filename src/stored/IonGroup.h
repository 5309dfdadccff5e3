// IonGroup - a named group of chromatographic ions, quantified in a chromatogram or chromatogram group.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class IonVolumeGroup;
class Protein;

class IonGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view ionGroupName = "ionGroupName";
    static constexpr std::string_view ions = "ions";
    static constexpr std::string_view numberOfIons = "numberOfIons";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
    static constexpr std::string_view dataCollections = "dataCollections";
    static constexpr std::string_view protein = "protein";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> ionGroupName() const;
  void setIonGroupName(std::optional<std::string> value);
  std::optional<ArchivedBytes> ions() const;
  void setIons(std::optional<ArchivedBytes> value);
  // The cached number of ions; a count of 0 (or none) counts the ions first (refreshMembersCount).
  std::optional<std::int64_t> numberOfIons();
  void setNumberOfIons(std::optional<std::int64_t> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();
  std::vector<DataCollection*> dataCollections() const;
  RelationshipSet mutableDataCollections();
  Protein* protein() const;
  void setProtein(Protein* value);

  // numberOfIons = the count of ions.
  void refreshMembersCount();
  std::string objectDescription();       // "<n> ions"
  std::string shortObjectDescription();  // "(<n>)"

  // How the ions of a group are counted; the ion values install it. Without one a group counts 0.
  using IonCounter = std::function<std::int64_t(const IonGroup&)>;
  static void setIonCounter(IonCounter counter);

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "IonGroup"}; }

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane
