// DataCollection - a user's working set of stored objects with the saved state of its panes.
//
// Typed accessors over the model description (TessivaneModel), and what the collection windows
// ask of a collection:
//
//   membership   an object joins the first relationship (in the model's order) whose destination
//                class is exactly the object's class; a subclass matches none.
//   object lists libraryDataObjects (stand-alone permanent spectra, chromatograms, search results,
//                ion groups) and createdDataObjects (the groups, sequences and joins made in the
//                collection), filled by background fetches (CollectionObjectRetrieval) and kept
//                current: a change of a group's relationships marks its list for regeneration,
//                and refreshes it at once while a list view is attached. Reading a list marks
//                nothing; a list marked (or read from a fault) is fetched anew: the library list
//                later on the main queue, the data list at once. Either read answers the set as
//                it is now.
//   texts        kind, name, descriptions and the rows of the properties pane; the pane counts
//                and the archive of the panes come from the collection's DataCollectionPanes.
//   lifecycle    a new collection has both lists marked and a bold "Data Collection Info" line as
//                its info text; deleting it deletes its non-permanent spectra that nothing else
//                holds or shows.
//
// Objects belong to their context and are used on its queue; the background fetches need a main
// queue context (others fetch at once, on their own queue).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "platform/store/RelationshipSet.h"
#include "platform/text/AttributedText.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class ChromatogramGroup;
class ChromatogramMap;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class IonGroup;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class NormIonGroup;
class PrecursorListGroup;
class ProteinGroup;
class Sequence;
class SpectrumSingle;
class SpectrumView;

class DataCollection : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view destinedForDeletion = "destinedForDeletion";
    static constexpr std::string_view visibleViewsData = "visibleViewsData";
    static constexpr std::string_view hiddenViewsData = "hiddenViewsData";
    static constexpr std::string_view spectra = "spectra";
    static constexpr std::string_view chromatograms = "chromatograms";
    static constexpr std::string_view ionGroups = "ionGroups";
    static constexpr std::string_view databaseSearchResults = "databaseSearchResults";
    static constexpr std::string_view sequences = "sequences";
    static constexpr std::string_view chromatogramGroups = "chromatogramGroups";
    static constexpr std::string_view normIonGroups = "normIonGroups";
    static constexpr std::string_view markerFragmentGroups = "markerFragmentGroups";
    static constexpr std::string_view molecularMarkerGroups = "molecularMarkerGroups";
    static constexpr std::string_view molecularReferenceGroups = "molecularReferenceGroups";
    static constexpr std::string_view proteinGroups = "proteinGroups";
    static constexpr std::string_view databaseSearchJoins = "databaseSearchJoins";
    static constexpr std::string_view precursorListGroups = "precursorListGroups";
    static constexpr std::string_view spectrumViews = "spectrumViews";
    static constexpr std::string_view chromatogramMaps = "chromatogramMaps";
    static constexpr std::string_view chromatogramAlignments = "chromatogramAlignments";
  };
  // Keys of the in-memory values observers may watch.
  struct ListKeys {
    static constexpr std::string_view libraryDataObjects = "libraryDataObjects";
    static constexpr std::string_view createdDataObjects = "createdDataObjects";
    static constexpr std::string_view libraryObjectsObservation = "libraryObjectsObservation";
    static constexpr std::string_view dataObjectsObservation = "dataObjectsObservation";
    static constexpr std::string_view visibleViewControllers = "visibleViewControllers";
    static constexpr std::string_view hiddenViewControllers = "hiddenViewControllers";
  };
  using ObjectSet = std::unordered_set<ManagedObject*>;
  static constexpr std::string_view entityName = "DataCollection";
  static constexpr std::string_view infoHeading = "Data Collection Info";

  explicit DataCollection(const ManagedObjectInit& init);
  ~DataCollection() override;

  // ---- members
  // Adds object to (removes it from) its relationship and marks the data list for regeneration;
  // false, with a log line, for nil or an object no relationship takes.
  bool addObjectToDataCollection(ManagedObject* object);
  bool removeObjectFromDataCollection(ManagedObject* object);
  // Whether object is in its relationship; false for nil or an object no relationship takes.
  bool isMemberOfDataCollection(const ManagedObject* object) const;
  // The members of every relationship, each once.
  std::vector<ManagedObject*> members() const;
  // The to-many relationship keys of the entity, in the model's order.
  static std::span<const std::string_view> relationshipKeys();

  // ---- the object lists of the list view
  const ObjectSet& libraryDataObjects();
  const ObjectSet& createdDataObjects();
  void setLibraryDataObjects(ObjectSet objects);
  void setCreatedDataObjects(ObjectSet objects);
  // Empties a list and starts its fetches; fetches still running merge into the new list.
  void refreshLibraryObjects();
  void refreshDataObjects();
  bool requiresLibraryObjectsRegeneration() const;
  void setRequiresLibraryObjectsRegeneration(bool value);
  bool requiresDataObjectsRegeneration() const;
  void setRequiresDataObjectsRegeneration(bool value);
  // Whether a list view shows the collection: changes of its groups then refresh at once.
  bool isListViewAttached() const;
  void setListViewAttached(bool attached);

  // ---- texts
  std::string kindOfObject() const override { return "Data Collection"; }
  std::string objectName() const override { return name().value_or(std::string()); }
  void setObjectName(std::string name) override { setName(std::move(name)); }
  // "<n> objects" with n the objects of both lists.
  std::string shortObjectDescription() const override;
  // "<n> objects, <v> visible views, <h> hidden views".
  std::string objectDescription() const override;
  // "Name: " (editable), "No. of Data Objects: ", "No. of Visible Views: ", "No. of Hidden Views: ";
  // the rows answer nothing once the collection is gone.
  std::vector<PropertyDescriptor> propertiesDescription() override;
  std::size_t numberOfDataObjects() const;
  std::size_t numberOfVisibleViews() const;
  std::size_t numberOfHiddenViews() const;

  // The info text; an empty text, with a log line, when the stored one cannot be read.
  AttributedText infoText() const;
  void setInfoText(const AttributedText& text);

  // Tells the collection's panes that objects of the library are about to be deleted.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects);

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<ArchivedBytes> info() const;
  void setInfo(std::optional<ArchivedBytes> value);
  bool destinedForDeletion() const;
  void setDestinedForDeletion(bool value);
  std::optional<Data> visibleViewsData() const;
  void setVisibleViewsData(std::optional<Data> value);
  std::optional<Data> hiddenViewsData() const;
  void setHiddenViewsData(std::optional<Data> value);

  std::vector<SpectrumSingle*> spectra() const;
  RelationshipSet mutableSpectra();
  std::vector<Chromatogram*> chromatograms() const;
  RelationshipSet mutableChromatograms();
  std::vector<IonGroup*> ionGroups() const;
  RelationshipSet mutableIonGroups();
  std::vector<DatabaseSearchResult*> databaseSearchResults() const;
  RelationshipSet mutableDatabaseSearchResults();
  std::vector<Sequence*> sequences() const;
  RelationshipSet mutableSequences();
  std::vector<ChromatogramGroup*> chromatogramGroups() const;
  RelationshipSet mutableChromatogramGroups();
  std::vector<NormIonGroup*> normIonGroups() const;
  RelationshipSet mutableNormIonGroups();
  std::vector<MarkerFragmentGroup*> markerFragmentGroups() const;
  RelationshipSet mutableMarkerFragmentGroups();
  std::vector<MolecularMarkerGroup*> molecularMarkerGroups() const;
  RelationshipSet mutableMolecularMarkerGroups();
  std::vector<MolecularReferenceGroup*> molecularReferenceGroups() const;
  RelationshipSet mutableMolecularReferenceGroups();
  std::vector<ProteinGroup*> proteinGroups() const;
  RelationshipSet mutableProteinGroups();
  std::vector<DatabaseSearchJoin*> databaseSearchJoins() const;
  RelationshipSet mutableDatabaseSearchJoins();
  std::vector<PrecursorListGroup*> precursorListGroups() const;
  RelationshipSet mutablePrecursorListGroups();
  std::vector<SpectrumView*> spectrumViews() const;
  RelationshipSet mutableSpectrumViews();
  std::vector<ChromatogramMap*> chromatogramMaps() const;
  RelationshipSet mutableChromatogramMaps();
  std::vector<ChromatogramAlignment*> chromatogramAlignments() const;
  RelationshipSet mutableChromatogramAlignments();

protected:
  void awakeFromInsert() override;
  void awakeFromFetch() override;
  void willTurnIntoFault() override;
  void didTurnIntoFault() override;
  void willSave() override;
  void prepareForDeletion() override;
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  struct Lists;

  // The relationship whose destination class is exactly object's class; none for another class.
  const RelationshipDescription* relationshipTaking(const ManagedObject& object) const;
  void announceListChange(bool before, std::string_view key);
  void startObservingGroups();
  void groupDidChange(bool libraryGroup);
  // Merges ids from the front into a list until deadline; answers how many it merged.
  std::size_t mergeFetched(bool libraryList, std::span<const ManagedObjectID> ids,
                           std::chrono::steady_clock::time_point deadline);
  void deleteSpectraThatGoWithCollection();

  std::shared_ptr<Lists> lists_;
  Subscription libraryObservation_;
  Subscription dataObservation_;
};

}  // namespace tessivane
