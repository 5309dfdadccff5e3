// DragSourceRuns - the run a pane dragged onto one of a run's panes shows: a spectrum pane's (the
// chromatogram and fragment spectrum panes included) is the run of its shown spectrum, a pane
// showing a run itself (the precursor pane) has that run, a map pane the run of its map. Main
// thread only.
#pragma once

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class SpectrumSingle;

// The shown spectrum of a spectrum pane's manager; nullptr for any other.
SpectrumSingle* spectrumOfDraggedPane(const DisplayPane_DisplayManager* source);
// The run of the shown spectrum, or the run shown; nullptr for other panes.
Chromatogram* runOfDraggedPane(const DisplayPane_DisplayManager* source);
// The run of a map pane's map; nullptr for other panes.
Chromatogram* runOfDraggedMap(const DisplayPane_DisplayManager* source);

}  // namespace tessivane
