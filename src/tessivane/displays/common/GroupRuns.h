// GroupRuns - the runs a search result, protein group or ion group is quantified in: its own run
// and the runs of its chromatogram group.
#pragma once

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;

// Whether run is ownRun or one of the chromatograms of runs (either may be absent).
bool isGroupRun(const Chromatogram* ownRun, const ChromatogramGroup* runs, const Chromatogram* run);

}  // namespace tessivane
