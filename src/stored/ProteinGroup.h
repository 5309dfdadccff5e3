// ProteinGroup - a user's protein group for quantification, with its proteins and peptides.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DataCollection;
class IonVolumeGroup;
class Protein;

class ProteinGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view numberOfProteins = "numberOfProteins";
    static constexpr std::string_view numberOfPeptides = "numberOfPeptides";
    static constexpr std::string_view o18LabellingDegree = "o18LabellingDegree";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view proteins = "proteins";
    static constexpr std::string_view chromatogram = "chromatogram";
    static constexpr std::string_view chromatogramGroup = "chromatogramGroup";
    static constexpr std::string_view referenceChromatogram = "referenceChromatogram";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view ionVolumeGroups = "ionVolumeGroups";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::int64_t> numberOfProteins() const;
  void setNumberOfProteins(std::optional<std::int64_t> value);
  std::optional<std::int64_t> numberOfPeptides() const;
  void setNumberOfPeptides(std::optional<std::int64_t> value);
  std::optional<double> o18LabellingDegree() const;
  void setO18LabellingDegree(std::optional<double> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  std::vector<Protein*> proteins() const;
  RelationshipSet mutableProteins();
  Chromatogram* chromatogram() const;
  void setChromatogram(Chromatogram* value);
  ChromatogramGroup* chromatogramGroup() const;
  void setChromatogramGroup(ChromatogramGroup* value);
  Chromatogram* referenceChromatogram() const;
  void setReferenceChromatogram(Chromatogram* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<IonVolumeGroup*> ionVolumeGroups() const;
  RelationshipSet mutableIonVolumeGroups();

  // Deletion: the peptides of the group's proteins go first (the proteins' own cascade would not
  // reach them once the proteins are batch-deleted); their IDs are not answered. Then the group's
  // cascade. Progress hears "Deleting a protein group".
  BatchDeletionResult willBeDeleted(ProgressManager* progress) override;
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;
};

}  // namespace tessivane
