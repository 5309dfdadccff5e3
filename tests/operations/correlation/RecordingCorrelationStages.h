// RecordingCorrelationStages - correlation stages for tests of the operation's frame: each records
// its call (step, chromatogram name, thread) and answers what the test set; a hook runs inside
// every step, so that a test can cancel or spoil a context exactly there. Stage 1 can attach a
// chromatogram data cache to every marker fragment, stage 4 can store a precursor list group, both
// as the real stages do: in a working context of their thread, saved up into the operation's own.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/correlation/CorrelationStages.h"
#include "operations/correlation/FraChroCorrelationOperation.h"

namespace tessivane::testing {

// Stands in for the real stages so that the order of steps, their threads and the handling of
// failures can be tested without any computing. A test fills the public answers before the
// operation runs and reads selected, scored and the calls afterwards. Each step first goes through
// record, which notes the call and runs the hook, and then gives its answer. The mutex guards only
// the list of calls; the public members have no lock and should not be changed while steps run.
class RecordingCorrelationStages final : public CorrelationStages {
public:
  struct Call {
    std::string step;  // "axis", "stage1", "stage2", "candidates", "stage3", "stage4"
    std::string chromatogram;
    std::thread::id thread;
  };
  using Hook = std::function<void(FraChroCorrelationOperation&, const std::string& step, const std::string& chromatogram)>;

  std::map<ManagedObjectID, std::string> names;           // chromatogram names by ID
  std::map<std::string, Error> axisFailures;              // by chromatogram name
  std::map<std::string, std::vector<FragmentWindowCorrelation>> correlations;  // none: one of count 2
  std::vector<CorrelationTimePoint> timePoints;           // what stage 3 answers
  bool attachesCaches = true;
  bool storesGroups = true;
  Hook hook;

  // What the selection and stage 4 were given, last time.
  std::vector<FragmentWindowCorrelation> selected;
  std::vector<CorrelationTimePoint> scored;

  std::vector<Call> calls() const {
    // The list is copied under the lock, so a test can walk through it while other threads still
    // add calls.
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> steps() const {
    std::vector<std::string> steps;
    // Gives entries such as "stage1 run A", or the bare step when no chromatogram name is known.
    // It reads through calls() and takes no lock itself, because std::mutex can't be locked twice
    // by one thread.
    for (const Call& call : calls()) steps.push_back(call.step + (call.chromatogram.empty() ? "" : " " + call.chromatogram));
    return steps;
  }

  Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                           const ManagedObjectID& chromatogramID) override {
    const std::string name = record(operation, "axis", chromatogramID);
    // The call is already recorded and the hook has run when the failure is returned; the axis
    // parameters are then left as they were.
    if (auto failure = axisFailures.find(name); failure != axisFailures.end()) return unexpected(failure->second);
    operation.setChromatogramAxisParameters({1.0, 2.0, 0.5});
    return {};
  }

  void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                             const ManagedObjectID& chromatogramID) override {
    const std::string name = record(operation, "stage1", chromatogramID);
    // Returning here is fine for the thread, as no context has been made yet that would need
    // clearing.
    if (!attachesCaches) return;
    ManagedObjectContext& context = operation.makeThreadContext();
    std::vector<ManagedObjectID> added;
    (void)context.performAndWait([&] {
      const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, fragmentGroupID);
      for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
        if (Expected<ManagedObjectID> cache = fragment->addChromatogramsData({{name, Data{1, 2, 3}}}))
          added.push_back(*cache);
      (void)context.save();
    });
    // The IDs are noted once the working context has been saved, and before the operation's own
    // context is.
    operation.noteAddedFragmentDataCaches(added);
    // Saving the working context only hands its caches up to the operation's own context; this
    // second save passes them on from there.
    ManagedObjectContext& own = *operation.mainObjectContext();
    (void)own.performAndWait([&] { (void)own.save(); });
    operation.clearThreadContext();
  }

  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID&,
                                                                        const ManagedObjectID& chromatogramID) override {
    const std::string name = record(operation, "stage2", chromatogramID);
    if (auto found = correlations.find(name); found != correlations.end()) return found->second;
    // An answer of count 2 by default keeps the later steps supplied when a test sets nothing.
    return {FragmentWindowCorrelation{Data{}, 2, chromatogramID}};
  }

  std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& given) override {
    // There is no operation at hand here, so the call is recorded with an empty name and no hook
    // runs.
    record(std::nullopt, "candidates", std::nullopt);
    selected = given;
    // No candidates are needed, since stage 3 ignores them and answers timePoints.
    return {};
  }

  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation& operation,
                                                            const std::vector<CorrelationTimePointCandidate>&,
                                                            const ManagedObjectID&,
                                                            const ManagedObjectID& chromatogramID) override {
    record(operation, "stage3", chromatogramID);
    return timePoints;
  }

  void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& given,
                       const ManagedObjectID& chromatogramID) override {
    const std::string name = record(operation, "stage4", chromatogramID);
    // Kept before the check of storesGroups, so a test sees what was given even when no group is
    // stored.
    scored = given;
    if (!storesGroups) return;
    ManagedObjectContext& context = operation.makeThreadContext();
    std::optional<ManagedObjectID> made;
    (void)context.performAndWait([&] {
      Expected<PrecursorListGroup*> group = context.insertNewObject<PrecursorListGroup>("PrecursorListGroup");
      if (!group) return;
      (*group)->setName(name);
      (*group)->setChromatogram(existingChromatogram(context, chromatogramID));
      // The ID leaves the block only after a successful save, so the operation never learns of a
      // group that its context did not receive.
      if (context.save()) made = (*group)->objectID();
    });
    operation.clearThreadContext();
    if (made) operation.setPrecursorListGroupID(made);
  }

private:
  // The wrapper is there because std::optional can't hold a reference; an empty one means a step
  // without an operation.
  std::string record(std::optional<std::reference_wrapper<FraChroCorrelationOperation>> operation,
                     const std::string& step, const std::optional<ManagedObjectID>& chromatogramID) {
    // An ID that the test has not named gives an empty name, not an error.
    const std::string name = chromatogramID && names.contains(*chromatogramID) ? names.at(*chromatogramID) : "";
    {
      // The lock ends with this block, before the hook runs. A hook may therefore call calls() or
      // steps(), which would deadlock under a held lock, and finds its own step already listed.
      std::lock_guard lock(mutex_);
      calls_.push_back({step, name, std::this_thread::get_id()});
    }
    if (hook && operation) hook(operation->get(), step, name);
    return name;
  }

  // Mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace tessivane::testing
