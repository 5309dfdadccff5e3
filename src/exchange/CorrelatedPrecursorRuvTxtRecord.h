// CorrelatedPrecursorRuvTxtRecord - the ruvTxt record of one correlated precursor candidate: the
// line a candidate writes under its precursor list's line, and the candidate read back from one.
//
// A candidate is a value kept archived in its list, not a stored object, so it has no generic
// attribute rows: its record has six columns of its own, in ascending code-point order of their
// keys:
//
//   "correlatedFragments"    the m/z of each marker fragment it correlates with, joined by ","
//                            (ascending; empty when there is none or none can be found)
//   "curveDistance"          numbers, each as the shortest text that reads back as the same
//   "fragmentsIntensity"     double ("445.12", "1e-05"); not the fixed-digit form of the
//   "precursorIntensity"     generic attribute rows
//   "precursorMZ"
//   "precursorSelectionURI"  the URI of its precursor selection's object ID
//
// Its id, list and context are not written: the list whose lines hold the record gives the list,
// and a candidate read back gets a new id. Fragments travel by m/z because their ids are new in a
// document read from ruvTxt; on reading they are matched again to the fragments of the marker
// fragment group of the list's group, so that group's fragments must be attached first.
//
// Call on the thread of the context given.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/store/ManagedObjectID.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/RuvTxtAttributeRows.h"

namespace tessivane {

class CorrelatedPrecursor;
class ManagedObjectContext;

inline constexpr std::string_view correlatedPrecursorRowName = "CorrelatedPrecursor";
// A fragment matches a value of "correlatedFragments" when its m/z differs by less than this.
inline constexpr double correlatedFragmentMZTolerance = 0.001;

// One key of the record with the attribute type code it stands for: 500 (double) for the numbers,
// 1200 (URI) for the selection, 0 (undefined) for the fragments.
struct CorrelatedPrecursorRuvTxtKey {
  std::string_view key;
  int attributeTypeCode;
};

// The six keys in column order.
std::span<const CorrelatedPrecursorRuvTxtKey> correlatedPrecursorRuvTxtKeys();
bool isCorrelatedPrecursorRuvTxtKey(std::string_view name);

// The six value texts in column order. The fragments are those of the candidate's list's group's
// marker fragment group in context (none without a context or any of them).
std::array<std::string, 6> correlatedPrecursorRuvTxtValues(const CorrelatedPrecursor& candidate,
                                                           ManagedObjectContext* context);

// The record: entity name "CorrelatedPrecursor", the six keys as header row, the values as value
// row (tab-separated, no tab at either end), attributeCount 6.
RuvTxtAttributeRows correlatedPrecursorRuvTxtRepresentation(const CorrelatedPrecursor& candidate,
                                                            ManagedObjectContext* context);

// A candidate of the list listID in context from the texts of one line, each under its key (other
// names are ignored); nullptr when the list does not exist in context or the selection URI is
// missing or names no existing precursor selection of context's store. Numbers are read from their whole text (no
// blanks; exponents accepted); one that is not leaves 0. The fragment values are split at ",",
// pieces that are empty or no number dropped, sorted, and walked against the group's fragments in
// ascending m/z: each value takes the first fragment not yet taken that lies within the tolerance,
// and a value with none is passed over. Both intensities 0 mark the candidate for an update of its
// intensities.
std::shared_ptr<CorrelatedPrecursor> correlatedPrecursorFromRuvTxtValues(std::span<const AttributeText> values,
                                                                        ManagedObjectContext& context,
                                                                        const ManagedObjectID& listID);

}  // namespace tessivane
