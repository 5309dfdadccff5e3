// DatabaseSearchPeptideFragments - the fragment spectra of a search result's identified peptides:
// a spectrum in the fragment spectrum pane linked "PrecursorLink" (a new first row when missing),
// the peptide's sequence in the sequence pane linked to that pane, and the view of how a peptide was
// quantified in one run beside them; the peptide table takes the focus back afterwards. Main thread
// only.
#pragma once

#include <string>

class QWidget;

namespace tessivane {

class Chromatogram;
class DatabaseSearchPeptide_DisplayManager;
class DisplayPane;
class FragmentSpectrum;
class ManagedObject;
class PeptideID;
class Spectrum_DisplayManager;

class DatabaseSearchPeptideFragments {
public:
  // pane is the result's peptide pane manager: its links, its rows and its quantities.
  explicit DatabaseSearchPeptideFragments(DatabaseSearchPeptide_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchPeptideFragments(const DatabaseSearchPeptideFragments&) = delete;
  DatabaseSearchPeptideFragments& operator=(const DatabaseSearchPeptideFragments&) = delete;

  // Shows spectrum and peptide's sequence (made from a new stored Sequence holding the sequence
  // when the sequence pane is missing). The fragment spectrum pane, or nullptr when none could be
  // shown.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideID& peptide);
  // The same with the sequence shown only in the entry and the peptide selected in the table;
  // focusView (may be null) takes the focus afterwards. False without spectrum (nothing shown) or
  // without peptide (the spectrum alone shown).
  bool displayWithSequenceEntry(FragmentSpectrum* spectrum, PeptideID* peptide, QWidget* focusView);
  // The sequence cell's action: spectrum (else any one of the clicked row's) for that row's peptide;
  // when there is none, an alert on the pane's window says why.
  void displayFragmentSpectrumOfClickedRow(FragmentSpectrum* spectrum);
  // How peptide was quantified in chromatogram: its fragment spectrum and sequence shown as
  // displayWithSequenceEntry does, and the quantity found again as stored (no reference), shown but
  // not stored. The chromatogram pane, or nullptr without chromatogram or for a relative peak height.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideID& peptide, Chromatogram* chromatogram);

  // ---- Script commands: the pane shown, or nullptr with the reason in error.
  // The first fragment spectrum of peptide (an identification of the result) shown as display does.
  DisplayPane* showPeptideFragmentSpectrum(ManagedObject* peptide, std::string& error);
  // How ion (an identification of the result) was quantified in chromatogram, one of the result's runs.
  DisplayPane* showPeptideQuantificationChromatogram(ManagedObject* ion, ManagedObject* chromatogram,
                                                     std::string& error);

private:
  enum class NewSequenceValue { stored, entryOnly };
  // The fragment spectrum pane linked to the pane (made as a new first row), showing spectrum.
  Spectrum_DisplayManager* showInFragmentSpectrumPane(FragmentSpectrum& spectrum);
  void showSequenceBeside(Spectrum_DisplayManager& spectrumPane, const PeptideID& peptide, NewSequenceValue value);

  DatabaseSearchPeptide_DisplayManager& pane_;
};

}  // namespace tessivane
