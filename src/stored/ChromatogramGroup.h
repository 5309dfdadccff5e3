// ChromatogramGroup - chromatograms compared together, with their alignments and normalisations.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Error.h"
#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/ErrorCodes.h"
#include "stored/StoredObject.h"
#include "stored/groups/ChromatogramRunData.h"

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class ChromatogramMap;
class ChromatogramNormalization;
class DataCollection;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class NormIonGroup;
class ProteinGroup;

// Beyond its accessors, a group converts retention times between each member's own (eigen) time
// and the group's norm time, the time of its reference chromatogram, through the alignment of the
// member to the reference; it chooses and establishes that reference. Used on its context's thread.
class ChromatogramGroup : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view chromatogramGroupName = "chromatogramGroupName";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view chromatogramAlignments = "chromatogramAlignments";
    static constexpr std::string_view chromatogramNormalizations = "chromatogramNormalizations";
    static constexpr std::string_view chromatogramMaps = "chromatogramMaps";
    static constexpr std::string_view normIonGroup = "normIonGroup";
    static constexpr std::string_view ionGroups = "ionGroups";
    static constexpr std::string_view databaseSearchResults = "databaseSearchResults";
    static constexpr std::string_view databaseSearchJoins = "databaseSearchJoins";
    static constexpr std::string_view proteinGroups = "proteinGroups";
    static constexpr std::string_view dataCollection = "dataCollection";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> chromatogramGroupName() const;
  void setChromatogramGroupName(std::optional<std::string> value);
  std::optional<ArchivedBytes> info() const;
  void setInfo(std::optional<ArchivedBytes> value);

  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  std::vector<ChromatogramAlignment*> chromatogramAlignments() const;
  RelationshipSet mutableChromatogramAlignments();
  std::vector<ChromatogramNormalization*> chromatogramNormalizations() const;
  RelationshipSet mutableChromatogramNormalizations();
  std::vector<ChromatogramMap*> chromatogramMaps() const;
  RelationshipSet mutableChromatogramMaps();
  NormIonGroup* normIonGroup() const;
  void setNormIonGroup(NormIonGroup* value);
  std::vector<IonGroup*> ionGroups() const;
  RelationshipSet mutableIonGroups();
  std::vector<DatabaseSearchResult*> databaseSearchResults() const;
  RelationshipSet mutableDatabaseSearchResults();
  std::vector<DatabaseSearchJoin*> databaseSearchJoins() const;
  RelationshipSet mutableDatabaseSearchJoins();
  std::vector<ProteinGroup*> proteinGroups() const;
  RelationshipSet mutableProteinGroups();
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);

  // Time conversion. A member without an alignment (or whose alignment has no transformation)
  // keeps its times; results below 0 are 0, except that converting within one chromatogram
  // answers the time unchanged.
  double normTimeForEigenTimeOfChromatogram(double eigenTime, Chromatogram* chromatogram) const;
  double eigenTimeForNormTimeOfChromatogram(double normTime, Chromatogram* chromatogram) const;
  double convertTimeFromChromatogramToChromatogram(double time, Chromatogram* source, Chromatogram* target) const;

  // Members. Removing a member also removes its alignments in this group from the group.
  void addChromatogramsObject(Chromatogram* chromatogram);
  void addChromatograms(const std::vector<Chromatogram*>& chromatograms);
  void removeChromatogramsObject(Chromatogram* chromatogram);
  void removeChromatograms(const std::vector<Chromatogram*>& chromatograms);
  // The members in the order of their object IDs.
  std::vector<Chromatogram*> sortedChromatograms() const;
  std::int64_t numberOfChromatograms() const;

  // Alignment state. The reference is the chromatogram of the alignment that aligns it to itself.
  bool isAligned() const;
  Chromatogram* referenceChromatogram() const;
  // The aligned chromatograms of the group's alignments that have a transformation.
  std::vector<Chromatogram*> alignedChromatograms() const;
  std::vector<ChromatogramAlignment*> alignmentsForChromatogram(const Chromatogram* chromatogram) const;

  // Makes member chromatogram the reference: deletes every alignment with a transformation (and
  // its panes), clears the anchors of the others and inserts the identity alignment of the
  // member. Error 19 without a chromatogram, 18 for one that is not a member; nothing changes then.
  [[nodiscard]] Expected<void> createReferenceAlignmentWithChromatogram(
      Chromatogram* chromatogram, const ChromatogramRunData& runData = storedChromatogramRunData());
  // The reference; when there is none, the candidate with the greatest mean summed intensity in
  // the middle of its run becomes it (none when every mean is 0).
  Chromatogram* findReferenceChromatogram(const ChromatogramRunData& runData = storedChromatogramRunData());
  // The alignment a new alignment pane shows: an existing one of the given chromatograms (or of
  // any member), else a new pending alignment of the first of them to the reference; nullptr when
  // there is no reference or nothing to align.
  ChromatogramAlignment* alignmentForNewAlignmentDisplayConsideringChromatograms(
      const std::vector<Chromatogram*>& chromatograms,
      const ChromatogramRunData& runData = storedChromatogramRunData());

  static constexpr std::int64_t chromatogramNotMemberErrorCode = StoredErrorCodes::code("chromatogramNotMember");
  static constexpr std::int64_t noChromatogramErrorCode = StoredErrorCodes::code("noChromatogramInGroup");

  // Texts.
  std::string kindOfObject() const override { return "Chromatogram Group"; }
  std::string objectName() const override;
  void setObjectName(std::string) override;
  std::string objectDescription() const override;
  std::string shortObjectDescription() const override;
  // "Name: " (editable), "Normalisation Ion Group: " when there is one, "Chromatograms: " when
  // there are members. The generators answer nothing once the group is no longer registered.
  std::vector<PropertyDescriptor> propertiesDescription() override;

  // Scripted membership: the chromatograms among objects are added (removed); the result names
  // them, and scriptErrorString is set when some object was not a chromatogram.
  struct ScriptMembershipResult {
    std::vector<Chromatogram*> handled;
    std::optional<std::int64_t> scriptErrorNumber;
    std::string scriptErrorString;
  };
  ScriptMembershipResult addInObjects(const std::vector<ManagedObject*>& objects);
  ScriptMembershipResult moveOutObjects(const std::vector<ManagedObject*>& objects);

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  ChromatogramAlignment* alignmentOfChromatogram(const Chromatogram* chromatogram) const;
  void removeAlignmentsOfChromatograms(const std::vector<Chromatogram*>& chromatograms);
  ChromatogramAlignment* insertAlignment(Chromatogram* reference, Chromatogram* aligned);
};

}  // namespace tessivane
