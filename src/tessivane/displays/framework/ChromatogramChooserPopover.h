// ChromatogramChooserPopover - the transient popover in which a table pane lets the user pick one
// chromatogram of a chromatogram group: a pop-up button listing the chromatograms by name, shown
// just below a row of the table. It closes when the user clicks outside it or picks; a pick hands
// the chosen index to the caller, a dismissal -1. Main thread only.
#pragma once

#include <functional>
#include <vector>

class QTableView;
class QWidget;

namespace tessivane {

class Chromatogram;

// Shows the popover under row of table (the top of the table for a row that is not shown); the
// popover deletes itself once closed. chosen gets the index into chromatograms, or -1.
QWidget* showChromatogramChooserPopover(QTableView& table, int row, const std::vector<Chromatogram*>& chromatograms,
                                        std::function<void(int index)> chosen);

}  // namespace tessivane
