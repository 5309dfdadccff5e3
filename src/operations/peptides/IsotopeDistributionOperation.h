// IsotopeDistributionOperation - describes the isotope distribution of a list of ions (molecular
// markers, protein group peptides, identifications or joined identifications; the first ion's
// entity decides) in a set of chromatograms: for each ion its name, m/z and charge and, in each
// chromatogram, its ion volume and its isotope ratios at its time there. It stores nothing.
//
// Short lists are described directly on the caller's thread with the caller's objects. As an
// operation it reads the ions by ascending elution time and cuts them into parallel slices of at
// least 100; each slice works in a child of the operation's context and reads its ions batch by
// batch, about 300 ion-chromatogram pairs at a time, resetting its context after each. The
// descriptions are set at the end of the run, in slice order; a cancelled run keeps those made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "operations/SubOperationGroup.h"

namespace tessivane {

class Chromatogram;
class IonVolume;
class ManagedObject;
class ManagedObjectContext;
class ProgressManager;

// What to describe: the ions in the chromatograms, with the progress window to report to (null:
// to nobody).
struct IsotopeDistributionRequest {
  std::vector<ManagedObjectID> ionObjectIDs;
  std::vector<ManagedObjectID> chromatogramIDs;
  std::shared_ptr<ProgressManager> progressManager;
};

class IsotopeDistributionOperation final : public Operation {
public:
  static constexpr std::size_t minimumIonsPerSlice = 100;
  static constexpr std::size_t ionChromatogramPairsPerBatch = 300;
  static constexpr std::size_t progressStep = 10;
  static constexpr std::size_t infoTextInterval = 20;
  static constexpr std::string_view progressMessage = "Characterizing the isotopic distribution";

  // An ion in one chromatogram (or measured against the chromatogram's reference group): each
  // only when the ion gives one; both empty when the ion has no time there.
  struct ChromatogramDistribution {
    std::shared_ptr<IonVolume> ionVolume;
    std::vector<double> isotopeRatios;
  };
  // The description of one ion. Chromatograms are keyed by the URI string of their object ID;
  // for a marker in a chromatogram with a molecular reference group, a second entry measured
  // against the group is keyed by that URI, the process's URI separator and the group's URI.
  struct IonDescription {
    ManagedObjectID objectID;
    std::optional<std::string> name;  // markers: the name; peptides: the sequence; never empty
    std::optional<double> mzValue;
    std::optional<std::int64_t> charge;
    std::map<std::string, ChromatogramDistribution> chromatograms;
  };
  // Describes one ion in the chromatograms; nullopt when the ion is not of the characterizer's kind.
  using Characterizer =
      std::function<std::optional<IonDescription>(ManagedObject& ion, std::span<Chromatogram* const> chromatograms)>;

  // The share of one slice: its ions, by ascending elution time, and the chromatograms.
  struct Work {
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's own context
    std::vector<ManagedObjectID> chromatogramIDs;
    std::vector<ManagedObjectID> ionIDs;
  };

  IsotopeDistributionOperation(ProcessServices services, IsotopeDistributionRequest request);

  const std::vector<ManagedObjectID>& ionObjectIDs() const { return ionObjectIDs_; }
  const std::vector<ManagedObjectID>& chromatogramIDs() const { return chromatogramIDs_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // The descriptions, in slice order; set at the end of a run, read once the operation has finished.
  const std::vector<IonDescription>& ionIsotopeDistributions() const { return ionIsotopeDistributions_; }

  static Characterizer molecularMarkerCharacterizer();
  static Characterizer peptideIDCharacterizer();
  static Characterizer peptideIDJoinedCharacterizer();
  static Characterizer peptideCharacterizer();
  // The characterizer for ions of the named entity; empty for an entity other than the four.
  static Characterizer characterizerForEntityName(std::string_view entityName);
  // ceil(ionChromatogramPairsPerBatch / chromatograms), at least 1.
  static std::size_t ionsPerBatch(std::size_t chromatograms);

  // The descriptions of ions in chromatograms, in the order of the ions, on the caller's thread
  // (on the queue of the objects' context); empty when either is empty or the first ion is of none
  // of the four entities. Ions of another kind than the first are left out.
  static std::vector<IonDescription> characterizeIsotopicDistributionForIons(std::span<ManagedObject* const> ions,
                                                                             std::span<Chromatogram* const> chromatograms);

  // The worker of one slice: the descriptions of its ions still stored.
  std::vector<IonDescription> characterizeIsotopesInChromatograms(const Work& work);

  // Closes the progress window first, then cancels.
  void cancel() override;

  // For tests: where the slices run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }

protected:
  void main() override;

private:
  // The ions, by ascending elution time, as the operation's context fetches them.
  std::vector<ManagedObjectID> ionsByElutionTime(ManagedObjectContext& context);
  std::vector<std::vector<IonDescription>> runSlices(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ions);
  // Describes the batch's ions in their order; false when the slice is to stop (cancelled).
  bool characterizeBatch(ManagedObjectContext& context, std::span<const ManagedObjectID> batch, const Work& work,
                         const Characterizer& characterize, std::vector<IonDescription>& found,
                         std::size_t& characterizedInSlice);
  void closeProgressWindow();

  std::vector<ManagedObjectID> ionObjectIDs_;
  std::vector<ManagedObjectID> chromatogramIDs_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::vector<IonDescription> ionIsotopeDistributions_;
  ProcessServices services_;
  SubOperationGroup subOperations_;
};

}  // namespace tessivane
