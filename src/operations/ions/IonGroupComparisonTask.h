// IonGroupComparisonTask - lists the ions of a reference ion group that have no counterpart in a
// compare group: no compare ion within the m/z tolerance and the retention-time tolerance of the
// user defaults. The list, one "m/z<TAB>time<CR>" line per ion in order of time, then m/z, goes to
// the display; without both groups the user is warned through the process's report sink.
//
// The task keeps each group as its object ID and context, so that a group deleted meanwhile reads
// as missing. Main thread, main context; the comparison is synchronous.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/ManagedObjectID.h"
#include "platform/text/AttributedText.h"
#include "stored/ions/ChromatographicIon.h"

namespace tessivane {

class IonGroup;
class IonGroupComparisonDisplay;
class ManagedObjectContext;

class IonGroupComparisonTask {
public:
  static constexpr std::string_view mzToleranceKey = "ionGroupComparison_mzTolerance";
  static constexpr std::string_view timeToleranceKey = "ionGroupComparison_timeTolerance";
  static constexpr std::string_view missingGroupsMessage = "No Comparison was done.";
  static constexpr std::string_view missingGroupsInformation =
      "You have to select a reference and a compare ion group and keep the corresponding documents open to run a "
      "comparison.";

  void setReferenceIonGroup(IonGroup* group);
  void setCompareIonGroup(IonGroup* group);
  // The group kept, resolved in its context; nullptr when none is kept, or it is gone or deleted.
  IonGroup* referenceIonGroup() const;
  IonGroup* compareIonGroup() const;

  void setDisplayController(std::weak_ptr<IonGroupComparisonDisplay> display) { display_ = std::move(display); }
  std::shared_ptr<IonGroupComparisonDisplay> displayController() const { return display_.lock(); }

  const AttributedText& ionDifferentialText() const { return ionDifferentialText_; }
  // Keeps text and shows it on the display, when there is one.
  void setIonDifferentialText(AttributedText text);

  // Compares the groups and shows the result; warns without both groups.
  void compareIonGroups();

  // The reference ions without a counterpart, in order of time, then m/z. A compare ion c is the
  // counterpart of a reference ion r when t(r) - dt <= t(c) < t(r) + dt and |m(c) - m(r)| < dm;
  // one compare ion may be the counterpart of several reference ions.
  static ChromatographicIonSet ionsWithoutCounterpart(ChromatographicIonSet reference, ChromatographicIonSet compare,
                                                      double mzTolerance, double timeTolerance);
  // "<m/z>\t<time>\r" in the x value format, the m/z with 3 fraction digits at most, the time with 2.
  static std::string differentialLine(const ChromatographicIon& ion);

private:
  struct KeptGroup {
    std::optional<ManagedObjectID> id;
    ManagedObjectContext* context = nullptr;
  };
  static void keep(KeptGroup& kept, IonGroup* group);
  static IonGroup* resolve(const KeptGroup& kept);

  KeptGroup reference_;
  KeptGroup compare_;
  std::weak_ptr<IonGroupComparisonDisplay> display_;
  AttributedText ionDifferentialText_;
};

}  // namespace tessivane
