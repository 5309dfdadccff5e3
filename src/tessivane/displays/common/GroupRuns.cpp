/*
 * Decides membership by comparing pointers, first with the own run, then along the group's
 * chromatograms.
 */
#include "tessivane/displays/common/GroupRuns.h"

#include <algorithm>
#include <vector>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"

namespace tessivane {

bool isGroupRun(const Chromatogram* ownRun, const ChromatogramGroup* runs, const Chromatogram* run) {
  // Two null pointers match, so a null run counts when ownRun is null too.
  if (ownRun == run) return true;
  if (runs == nullptr) return false;
  const std::vector<Chromatogram*> members = runs->chromatograms();
  return std::find(members.begin(), members.end(), run) != members.end();
}

}  // namespace tessivane
