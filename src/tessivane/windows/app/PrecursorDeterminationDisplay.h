// PrecursorDeterminationDisplay - how the application shows what a precursor determination has to
// show besides its report sheets: the precursor list group it stored, as a pane of the group in
// its data collection from the collection's display factory, and the warning of a start refused
// before anything was queued, as an alert modal to the application.
//
// A collection on its way out (deleted, or marked for deletion) gets no pane; where no kind of
// display shows the group, the group stays in the collection's list and a log line says that no
// pane opened.
//
// Installed by the application for the correlation's start and completion
// (CorrelationResultDisplay). Main thread only.
#pragma once

#include <functional>

namespace tessivane {

class DataCollection;
class PrecursorListGroup;
class ProcessServices;
struct Report;

class PrecursorDeterminationDisplay {
public:
  // Makes open() the opener of the correlation's results in services, and presentModal the way its
  // refused start warns.
  static void install(const ProcessServices& services, std::function<void(const Report&)> presentModal);
  // Answers whether a pane opened.
  static bool open(PrecursorListGroup& group, DataCollection& collection);
};

}  // namespace tessivane
