// SpectrumViewDisplay - what a spectrum view asks of the pane that shows it: redrawing the info
// labels, hearing the fragment ion selection of a linked sequence's pane, the column colours of
// the sequences' panes and the pane's title. The spectrum pane implements it and hands itself to
// its view (SpectrumView::setDisplayManager); panes of other kinds answer false to
// isSpectrumDisplay, and the view then draws nothing and colours nothing.
//
// Requires: the main thread, like the view and its pane.
#pragma once

#include <optional>

#include "foundations/Color.h"
#include "platform/observe/Subscription.h"

namespace tessivane {

class Sequence;

class SpectrumViewDisplay {
public:
  virtual ~SpectrumViewDisplay() = default;

  // Whether the pane draws the spectrum (and so the fragment ions of linked sequences).
  virtual bool isSpectrumDisplay() const = 0;
  // Redraws the info labels from the linked sequences and their selected fragment ions.
  virtual void drawInfoLabels() = 0;
  // Redraws the info labels whenever the selection of sequence's fragment ion table changes, until
  // the token ends; an empty token when the sequence has no pane.
  virtual Subscription observeFragmentIonSelection(Sequence& sequence) = 0;
  // Tells the observers of sequence's fragment ion table that its selection changed (so the
  // labels are drawn in its new colour).
  virtual void announceFragmentIonSelection(Sequence& sequence) = 0;
  // The colour of the selected columns of sequence's pane; none when the sequence has no pane.
  virtual std::optional<Color> columnColorOfSequence(const Sequence& sequence) const = 0;
  virtual void setColumnColorOfSequence(Sequence& sequence, const Color& color) = 0;
  virtual void setTableColorOfSequence(Sequence& sequence, const Color& color) = 0;
  // The pane's title follows the spectrum it shows.
  virtual void displayTitleOfContent() = 0;
};

}  // namespace tessivane
