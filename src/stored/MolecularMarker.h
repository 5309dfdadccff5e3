// MolecularMarker - a target ion of a molecular marker group with the fragment ions that identify it.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/RelationshipSet.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class ChromatogramSpectrum;
class FragmentSpectrum;
class ManagedCachedData;
class MarkerFragmentGroup;
class MarkerSet;
class MolecularMarkerGroup;

class MolecularMarker : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view info = "info";
    static constexpr std::string_view mzValue = "mzValue";
    static constexpr std::string_view charge = "charge";
    static constexpr std::string_view elutionTime = "elutionTime";
    static constexpr std::string_view elutionTimeMeasured = "elutionTimeMeasured";
    static constexpr std::string_view sequence = "sequence";
    static constexpr std::string_view correlationBasedTimeInChromatograms = "correlationBasedTimeInChromatograms";
    static constexpr std::string_view molecularMarkerGroup = "molecularMarkerGroup";
    static constexpr std::string_view markerSets = "markerSets";
    static constexpr std::string_view markerFragmentGroup = "markerFragmentGroup";
    static constexpr std::string_view correlationChromSpectra = "correlationChromSpectra";
    static constexpr std::string_view fragmentSpectrum = "fragmentSpectrum";
    static constexpr std::string_view managedCachedData = "managedCachedData";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::string> info() const;
  void setInfo(std::optional<std::string> value);
  std::optional<double> mzValue() const;
  void setMzValue(std::optional<double> value);
  std::optional<std::int32_t> charge() const;
  void setCharge(std::optional<std::int32_t> value);
  std::optional<double> elutionTime() const;
  void setElutionTime(std::optional<double> value);
  std::optional<double> elutionTimeMeasured() const;
  void setElutionTimeMeasured(std::optional<double> value);
  std::optional<std::string> sequence() const;
  void setSequence(std::optional<std::string> value);
  std::optional<ArchivedBytes> correlationBasedTimeInChromatograms() const;
  void setCorrelationBasedTimeInChromatograms(std::optional<ArchivedBytes> value);

  MolecularMarkerGroup* molecularMarkerGroup() const;
  void setMolecularMarkerGroup(MolecularMarkerGroup* value);
  std::vector<MarkerSet*> markerSets() const;
  RelationshipSet mutableMarkerSets();
  MarkerFragmentGroup* markerFragmentGroup() const;
  void setMarkerFragmentGroup(MarkerFragmentGroup* value);
  std::vector<ChromatogramSpectrum*> correlationChromSpectra() const;
  RelationshipSet mutableCorrelationChromSpectra();
  FragmentSpectrum* fragmentSpectrum() const;
  void setFragmentSpectrum(FragmentSpectrum* value);
  ManagedCachedData* managedCachedData() const;
  void setManagedCachedData(ManagedCachedData* value);

  // The default cascade without progress steps: a marker's deletion is a step of its group's.
  BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress) override;
};

}  // namespace tessivane
