// ValueComparisons - the comparison methods a sort descriptor may name, as a fixed table: a name
// read from data or an archive selects from it and can never run anything else.
//
// Each answers -1, 0 or +1 in ascending order; values that cannot be compared with each other
// (a number and a string, data, null) answer 0.
#pragma once

#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

using ValueComparison = int (*)(const Value&, const Value&);

// "compare:": numbers by value, strings by character codes, dates by time.
int compareValues(const Value& a, const Value& b);

// Text with its digit runs compared by their value ("file2" before "file10"), the rest by character
// codes, or without case when ignoringCase. Answers -1, 0 or +1.
int compareTextWithNumbers(std::string_view a, std::string_view b, bool ignoringCase);

// The comparison named by selectorName: "compare:", "caseInsensitiveCompare:", "localizedCompare:",
// "localizedCaseInsensitiveCompare:" or "localizedStandardCompare:" (digits compared as numbers);
// nullptr for any other name.
ValueComparison valueComparisonForSelector(std::string_view selectorName);

}  // namespace tessivane
