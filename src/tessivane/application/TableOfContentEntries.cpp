// TableOfContentEntries - the fixed entries under LIBRARY and their fetch requests.
#include "tessivane/application/TableOfContentEntries.h"

#include <array>
#include <string>

#include "platform/store/Predicate.h"

namespace tessivane {
namespace {

// Holds the fixed library entries and builds the fetch requests that fill their lists. An entry's
// identifier, the first string of its row, is what links the two: the caller passes it back and it
// is compared with the same text, so a changed identifier has to be changed in both places. Most
// entries need one request, while the object store needs one for each kind of object it can hold.
// Data collections have a request of their own and no row in the table.
constexpr std::array<TableOfContentEntry, 5> entries{{
    {"Spectra", "  Spectra", "Spectrum-Icon", "Spectrum-Icon-17", "importDataFiles:", "LibrarySpectraListView"},
    {"Chromatograms", "  Chromatograms", "Chromatogram-Icon", "Chromatogram-Icon-17", "importDataFiles:",
     "LibraryChromatogramsListView"},
    {"Database Searches", "  Database Searches", "DatabaseSearch-Icon", "DatabaseSearch-Icon-17",
     "importDatabaseSearchFiles:", "LibrarySearchesListView"},
    {"Ion Groups", "  Ion Groups", "Table-Icon", "Table-Icon-17", "importIonGroups:", "LibraryIonGroupsListView"},
    // The object replacement character ahead of the title is part of this entry's text.
    {objectStoreIdentifier, "\xEF\xBF\xBC  Object Store", "ObjectStore-Icon", "ObjectStore-Icon-17", "",
     "ObjectStoreListView"},
}};

// The predicates are constants of this file: a parse failure is a programming error.
Predicate predicate(std::string_view format) { return Predicate::withFormat(format).value(); }

// Shared builder for the entries' requests. Names arrive as views and are copied into strings, so
// the request does not depend on the caller's text. An empty property list leaves
// propertiesToFetch as it was created.
FetchRequest objectsRequest(std::string_view entity, bool includesSubentities, std::string_view predicateFormat,
                            std::vector<std::string_view> properties, std::size_t batchSize) {
  FetchRequest request;
  request.entityName = std::string(entity);
  request.includesSubentities = includesSubentities;
  request.predicate = predicate(predicateFormat);
  request.returnsObjectsAsFaults = false;
  request.fetchBatchSize = batchSize;
  for (std::string_view property : properties) request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(property)));
  return request;
}

// Each entity has its own request because the properties to fetch differ. Subentities are left
// out, so a further kind of member appears in the object store only once it gets a line here.
std::vector<FetchRequest> objectStoreRequests() {
  constexpr std::string_view member = "objectStoreMember == TRUE";
  return {
      objectsRequest("IonGroup", false, member, {"ionGroupName", "numberOfIons"}, 0),
      objectsRequest("NormIonGroup", false, member, {"ionGroupName", "numberOfIons"}, 0),
      objectsRequest("Sequence", false, member, {"sequenceName", "value"}, 0),
      objectsRequest("MolecularReferenceGroup", false, member, {"name"}, 0),
      objectsRequest("ProteinGroup", false, member, {"name", "numberOfPeptides", "numberOfProteins"}, 0),
      objectsRequest("MarkerFragmentGroup", false, member, {"name"}, 0),
      objectsRequest("MolecularMarkerGroup", false, member,
                     {"name", "numberOfMarkers", "numberOfMarkerFragments", "numberOfMarkerSets"}, 0),
      objectsRequest("DatabaseSearchJoin", false, "objectStoreMember == TRUE AND destinedForDeletion == FALSE",
                     {"name", "numberOfProteins", "numberOfPeptides", "numberOfDatabaseSearches"}, 0),
      objectsRequest("PrecursorListGroup", false, member, {}, 0),
  };
}

}  // namespace

// The span refers to a constant of static lifetime, so callers may keep it.
std::span<const TableOfContentEntry> tableOfContentEntries() { return entries; }

// Identifiers are matched exactly, including case: "spectra" finds nothing and gives an empty
// list, not an error.
std::vector<FetchRequest> tableOfContentFetchRequests(std::string_view identifier) {
  // Only permanent spectra that belong to no run are listed; one linked to a chromatogram by
  // either relationship is left out.
  if (identifier == "Spectra")
    return {objectsRequest("SpectrumSingle", true,
                           "chromatogramNative == nil AND precursorChromatogram == nil AND isPermanent == TRUE",
                           {"spectrumName", "startX", "endX"}, 0)};
  // Runs marked for deletion are hidden although they are still in the store.
  if (identifier == "Chromatograms")
    return {objectsRequest("Chromatogram", true, "destinedForDeletion == FALSE",
                           {"chromatogramName", "parallelFragmentation", "duration", "numberOfSpectra",
                            "numberOfFragmentSpectra"},
                           50)};
  if (identifier == "Database Searches")
    return {objectsRequest("DatabaseSearchResult", true, "destinedForDeletion == FALSE",
                           {"databaseSearchResultName", "numberOfProteins", "numberOfPeptides"}, 50)};
  // The flag is the opposite of the one in the object store's request, so an ion group with it set
  // is listed there and not here. Without subentities, a NormIonGroup does not show up here
  // either.
  if (identifier == "Ion Groups")
    return {objectsRequest("IonGroup", false, "objectStoreMember == FALSE", {"ionGroupName", "numberOfIons"}, 50)};
  if (identifier == objectStoreIdentifier) return objectStoreRequests();
  return {};
}

// Built by hand rather than through objectsRequest, so returnsObjectsAsFaults keeps its default
// here instead of being switched off.
FetchRequest dataCollectionsFetchRequest() {
  FetchRequest request;
  request.entityName = "DataCollection";
  request.includesSubentities = true;
  request.predicate = predicate("destinedForDeletion == FALSE");
  request.fetchBatchSize = 10;
  request.propertiesToFetch.push_back(PropertyToFetch::property("name"));
  return request;
}

}  // namespace tessivane
