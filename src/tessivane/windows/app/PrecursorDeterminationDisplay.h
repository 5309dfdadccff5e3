// PrecursorDeterminationDisplay - how the application shows the precursor list group a precursor
// determination stored, besides its report sheets: as a pane of the group in its data collection
// from the collection's display factory.
//
// A collection on its way out (deleted, or marked for deletion) gets no pane; where no kind of
// display shows the group, the group stays in the collection's list and a log line says that no
// pane opened.
//
// The application makes open() the opener of the correlation's results in its services
// (CorrelationResultDisplay). Main thread only.
#pragma once

namespace tessivane {

class DataCollection;
class PrecursorListGroup;

class PrecursorDeterminationDisplay {
public:
  // Answers whether a pane opened.
  static bool open(PrecursorListGroup& group, DataCollection& collection);
};

}  // namespace tessivane
