// WorkFlowLevelView - the level views a work flow panel can show, from a closed table keyed by the
// names a level record gives (its view controller class and its view's builder), never by a name
// looked up at run time. Qt-free.
#pragma once

#include <optional>
#include <string_view>

namespace tessivane {

enum class WorkFlowLevelView {
  calibrationPeakSelection,  // a static text: select one or two peaks in the pane
  calibrationValues,         // the table of calibration records with the editable desired m/z
  calibrationDone,           // a static text: the calibration is stored
};

// The view named by a level's controller class and builder name; none when the pair is not in the
// table (an empty name included).
std::optional<WorkFlowLevelView> workFlowLevelViewNamed(std::string_view viewControllerClassName,
                                                        std::string_view builderName);

}  // namespace tessivane
