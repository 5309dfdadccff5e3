// ThresholdUnlinkingAlerts - what the peptide panes of search results and search groups tell on
// their window when unlinking poorly identified peptides by a threshold stops short: a threshold
// that is no number, and a store that could not be saved afterwards. Main thread only.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace tessivane {

// "No peptide was unlinked.", naming thresholdText as no number of 0 or more.
void tellThresholdIsNoNumber(QWidget* window, std::string_view thresholdText);
// The unlinking was made but the store could not be saved, for reason.
void tellUnlinkingNotSaved(QWidget* window, const std::string& reason);

}  // namespace tessivane
