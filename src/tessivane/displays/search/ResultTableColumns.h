// ResultTableColumns - what the tables of search results and of groups do alike with their
// columns: a column inserted at a place in the column order, sized to its title, and the columns
// that are quantity columns. Main thread only.
#pragma once

#include <vector>

namespace tessivane {

class ArrayControllerModel;
class RestorableTableView;
struct ColumnDescriptor;

namespace ResultTableColumns {

// Adds column to model and moves it to position in table's column order (clamped to the end).
void insertColumn(RestorableTableView& table, ArrayControllerModel& model, ColumnDescriptor column, int position);
// The model indexes of the columns whose identifiers name quantity columns.
std::vector<int> quantityColumnIndexes(const ArrayControllerModel& model);

}  // namespace ResultTableColumns
}  // namespace tessivane
