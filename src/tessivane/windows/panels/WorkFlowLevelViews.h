// WorkFlowLevelViews - builds the level views of the work flow panel: the calibration's two static
// texts and its table of calibration records, whose "Desired m/z Value" column is editable.
#pragma once

#include "tessivane/application/WorkFlowLevelView.h"

class QWidget;

namespace tessivane {

class WorkFlow;

// A new level view of kind for workFlow (the table of a calibration work flow's records).
QWidget* makeWorkFlowLevelView(WorkFlowLevelView kind, WorkFlow& workFlow);

}  // namespace tessivane
