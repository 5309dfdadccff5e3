// TableText - the text form of a table, as "Save Table As Text..." writes it: a header line of the
// column titles, then one line per arranged object of the first array controller among the
// descriptions, fields separated by a tab and lines by a line feed.
//
// Strings are written as they are, numbers in fixed notation with six decimals and a full stop
// whatever the locale (1234.5 is "1234.500000", true "1.000000"); nil, NaN and values of other kinds
// leave their field empty. A tab, carriage return or line feed inside a title or a string is written
// as a blank, so that it cannot shift or split the columns. A line longer than one character drops
// its closing tab (a line of one empty field keeps it); the text ends without a line feed.
// Without a description read from an array controller the text is empty. UTF-8 throughout.
#pragma once

#include <string>
#include <vector>

#include "tessivane/displays/tables/rules/ColumnDescription.h"

namespace tessivane {

std::string tableText(std::vector<ColumnDescription> descriptions);

}  // namespace tessivane
