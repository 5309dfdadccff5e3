// FragmentSpectrumOpener - how a table of identified peptides shows a fragment spectrum: in the
// fragment spectrum pane linked to the table's pane by "PrecursorLink" (made as a new first row of
// the window when there is none), with the peptide's sequence in the sequence pane linked to that
// pane by "SequenceLink" (made beside it from a new stored Sequence when there is none), whose
// fragment ions then label the spectrum. Afterwards the table takes the keyboard focus back, once
// the panes have settled.
//
// The peptide panes of search results and of search groups share it. Main thread only.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace tessivane {

class DisplayPane_DisplayManager;
class FragmentSpectrum;
class MainQueue;
class ManagedObjectContext;
class Spectrum_DisplayManager;

class FragmentSpectrumOpener {
public:
  // Whether a newly made Sequence holds the sequence, or only its pane's entry shows it.
  enum class NewSequenceValue { stored, entryOnly };

  // The fragment spectrum pane linked to tablePane, showing spectrum; nullptr when none could be made.
  static Spectrum_DisplayManager* showInFragmentSpectrumPane(DisplayPane_DisplayManager& tablePane,
                                                            FragmentSpectrum& spectrum);
  // The same pane without a spectrum: it is made (or kept) and left showing none.
  static Spectrum_DisplayManager* showInFragmentSpectrumPane(DisplayPane_DisplayManager& tablePane,
                                                            FragmentSpectrum* spectrum);
  // Shows sequence (none leaves the entry as it is) in the sequence pane linked to spectrumPane; a
  // new Sequence is made in context when there is no such pane.
  static void showSequenceBeside(DisplayPane_DisplayManager& tablePane, Spectrum_DisplayManager& spectrumPane,
                                 const std::optional<std::string>& sequence, ManagedObjectContext* context,
                                 NewSequenceValue value);
  // Gives the focus to target once queue has handled the current event (when target takes focus).
  static void returnFocusAfterEvent(MainQueue& queue, QWidget* target);
};

}  // namespace tessivane
