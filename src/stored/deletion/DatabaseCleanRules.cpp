// DatabaseCleanRules - the clean-up's orphan rules by entity.
#include "stored/deletion/DatabaseCleanRules.h"

#include <array>
#include <string>
#include <utility>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Beyond a plain "no owner" reading: an ion volume group may belong to a marker fragment group; a
// derived fragment spectrum belongs to its run through "chromatogramDerived" and may be shown in a
// collection; a map belongs to a run or to a group of runs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> rules{{
    {"ChromatogramAlignment", "alignedChromatogram == nil AND dataCollection == nil"},
    {"ChromatogramGroup", "dataCollection == nil"},
    {"ChromatogramMap", "(chromatogram == nil AND chromatogramGroup == nil) OR dataCollection == nil"},
    {"ChromatogramNormalization", "chromatogram == nil AND chromatogramGroup == nil"},
    {"DatabaseSearchJoin", "dataCollections.@count == 0 AND objectStoreMember == FALSE"},
    {"NormIonGroup", "myDataCollections.@count == 0 AND objectStoreMember == FALSE"},
    {"IonVolumeGroup",
     "chromatogram == nil AND databaseSearchJoin == nil AND databaseSearchResult == nil AND ionGroup == nil AND "
     "molecularMarkerGroup == nil AND proteinGroup == nil AND markerFragmentGroup == nil"},
    {"ManagedCachedData", "molecularMarker == nil AND markerFragmentGroup == nil"},
    {"MarkerFragmentGroup",
     "dataCollection == nil AND objectStoreMember == FALSE AND molecularMarker == nil AND precursorListGroup == nil"},
    {"MarkerSet", "molecularMarkerGroup == nil"},
    {"MolecularMarker", "molecularMarkerGroup == nil"},
    {"MolecularMarkerGroup", "dataCollection == nil AND objectStoreMember == FALSE"},
    {"MolecularReference", "molecularReferenceGroup == nil"},
    {"MolecularReferenceGroup", "dataCollection == nil AND objectStoreMember == FALSE"},
    {"Peptide", "protein == nil"},
    {"PeptideID", "databaseSearchResult == nil"},
    {"PeptideIDJoined", "databaseSearchJoin == nil"},
    {"PrecursorList", "precursorListGroup == nil"},
    {"PrecursorListGroup", "dataCollections.@count == 0 AND objectStoreMember == FALSE"},
    {"PrecursorSelection", "chromatogram == nil"},
    {"Protein", "proteinGroup == nil AND objectStoreMember == FALSE"},
    {"ProteinGroup", "dataCollection == nil AND objectStoreMember == FALSE"},
    {"ProteinID", "databaseSearchResult == nil"},
    {"ProteinIDJoined", "databaseSearchJoin == nil"},
    {"Sequence", "dataCollection == nil AND objectStoreMember == FALSE"},
    {"SpectrumSingle", "dataCollections.@count == 0 AND isPermanent == FALSE"},
    {"Spectrum", "chromatogramNative == nil AND chromatogramDerived == nil AND isPermanent == false"},
    {"ChromatogramSpectrum", "chromatogramDerived == nil AND isPermanent == false"},
    {"FragmentSpectrum",
     "precursorChromatogram == nil AND chromatogramDerived == nil AND dataCollections.@count == 0 AND "
     "isPermanent == false"},
    {"SpectrumView", "dataCollection == nil OR spectrum == nil"},
}};

}  // namespace

// Looks an entity's name up in a fixed table of predicate texts and parses the one it finds. Where
// a text joins its conditions by AND, one owner left, or a flag that is set, keeps the object.
// ChromatogramMap and SpectrumView also use OR, so a single missing link can be enough: a map that
// still has its run but no data collection is deleted. A name that is not in the table gives
// nullopt, and the clean-up then leaves that entity alone.
std::optional<Predicate> databaseCleanRule(std::string_view entityName) {
  for (const auto& [entity, format] : rules) {
    // The whole name must match: "Spectrum" does not find "SpectrumSingle", although that row
    // comes earlier in the table.
    if (entity != entityName) continue;
    // Parsed on each call, which lets the table stay constexpr text; the clean-up asks once for
    // each entity.
    Expected<Predicate> rule = Predicate::withFormat(format);
    // A text that does not parse is a mistake in the table, not in the store. Returning nullopt
    // instead would pass for an entity without a rule, and its orphans would stay unnoticed.
    if (!rule) fatalError("the clean-up rule of " + std::string(entity) + " does not parse: " + rule.error().message());
    return *rule;
  }
  return std::nullopt;
}

}  // namespace tessivane
