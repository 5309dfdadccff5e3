// What the tests of precursor list groups, precursor lists and their correlated precursors in the
// exchange formats share: a correlation result made in the application's store (a chromatogram,
// precursor selections, a group with its marker fragment group and lists of candidates) and a
// canonical dump that compares what was written with what was read back.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "MarkerExchangeTestSupport.h"
#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {
class Chromatogram;
class PrecursorList;
class PrecursorListGroup;
class PrecursorSelection;
}  // namespace tessivane

namespace tessivane::testing {

class PrecursorExchangeTest : public MarkerExchangeTest {
protected:
  Chromatogram& makeChromatogram(std::string name);
  PrecursorSelection& makeSelection(double mz);
  // A group of the application's store, with a marker fragment group of those fragments when any
  // are given (linked by its relationship, not copied as the group's setter would).
  PrecursorListGroup& makePrecursorListGroup(std::string name, std::initializer_list<double> fragmentMZValues);
  PrecursorList& makePrecursorList(PrecursorListGroup& group, double retentionTime);
  // A candidate of selection correlated with the group's fragments of those m/z values.
  std::shared_ptr<CorrelatedPrecursor> makeCandidate(const PrecursorListGroup& group, PrecursorSelection& selection,
                                                     double precursorMZ, double curveDistance,
                                                     std::initializer_list<double> fragmentMZValues);
};

// The m/z values of the fragments of the list's group's marker fragment group that candidate names,
// ascending.
std::vector<double> correlatedFragmentMZValues(const CorrelatedPrecursor& candidate, const PrecursorList& list);

// The group's name and chromatogram (by name), its fragment group, then its lists by retention time,
// each with its candidates in order: values, selection (by m/z) and correlated fragment m/z values;
// not whether a candidate awaits an update of its intensities, which its archive does not keep.
std::string canonicalPrecursorListGroupDump(PrecursorListGroup& group);

}  // namespace tessivane::testing
