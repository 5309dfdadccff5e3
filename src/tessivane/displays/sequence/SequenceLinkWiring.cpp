/*
 * Keeps a sequence in a spectrum view's list for as long as a link joins their two panes.
 * Registration hands the link wiring one function for the start of a link and one for its end;
 * both find the panes through endsOf and do nothing for a link between other kinds. The view's
 * list of sequences is the shared state: the first function adds to it, the second removes from
 * it. The second also resets the sequence table's colours once no other sequence link needs them.
 */
#include "tessivane/displays/sequence/SequenceLinkWiring.h"

#include <algorithm>
#include <string>

#include "foundations/Color.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPaneSequences.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

struct SequenceLinkEnds {
  Sequence_DisplayManager* sequencePane = nullptr;
  Spectrum_DisplayManager* spectrumPane = nullptr;
};

// The two ends of a link, whichever is its source; none when it does not tie a sequence pane to a
// spectrum pane.
std::optional<SequenceLinkEnds> endsOf(const Link& link) {
  DisplayPane_DisplayManager* ends[] = {link.sourceOfLinkManager(), link.targetOfLinkManager()};
  SequenceLinkEnds found;
  for (DisplayPane_DisplayManager* end : ends) {
    if (auto* sequence = dynamic_cast<Sequence_DisplayManager*>(end)) found.sequencePane = sequence;
    else if (auto* spectrum = dynamic_cast<Spectrum_DisplayManager*>(end)) found.spectrumPane = spectrum;
  }
  // Two panes of the same kind, or a missing end, leave one of the pointers null and so count as
  // no such link.
  if (found.sequencePane == nullptr || found.spectrumPane == nullptr) return std::nullopt;
  return found;
}

bool isLinked(const SpectrumView& view, const Sequence* sequence) {
  const std::vector<Sequence*> linked = view.sequences();
  return std::find(linked.begin(), linked.end(), sequence) != linked.end();
}

void labelSequenceInSpectrum(Link& link, LinkFiling::Filed filed) {
  if (!filed.any()) return;
  const std::optional<SequenceLinkEnds> ends = endsOf(link);
  if (!ends) return;
  Sequence* sequence = ends->sequencePane->sequence();
  SpectrumView* view = ends->spectrumPane->spectrumView();
  if (sequence == nullptr || view == nullptr) return;
  // Has to come before the sequence is added below, or the pane would not hear the addition.
  ends->spectrumPane->linkedSequences().attachToSpectrumView();
  // A link restored with its collection finds the sequence stored in the view already: it is
  // linked anew, so that the pane hears it and gives it its colour.
  if (isLinked(*view, sequence)) view->removeSequencesObject(sequence);
  view->addSequencesObject(sequence);
  // Passes on the selection that the table already has, so its ions are labelled without a new
  // click.
  ends->sequencePane->tableViewSelectionDidChange();
}

void stopLabellingSequence(Link& link) {
  const std::optional<SequenceLinkEnds> ends = endsOf(link);
  if (!ends) return;
  Sequence* sequence = ends->sequencePane->sequence();
  SpectrumView* view = ends->spectrumPane->spectrumView();
  if (sequence != nullptr && view != nullptr && isLinked(*view, sequence)) view->removeSequencesObject(sequence);
  if (ends->sequencePane->hasSequenceLinks()) {
    const LinkList* others = nullptr;
    const ViewLinks& links = ends->sequencePane->viewLinks();
    auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink))));
    if (found != links.end()) others = &found->second;
    // all_of is also true for an empty list, so the answer is the same whether or not this link
    // has already left the list.
    const bool onlyThis = others == nullptr || std::all_of(others->begin(), others->end(), [&link](const auto& other) {
                            return other.get() == &link;
                          });
    // Another sequence link still uses the colours, so they stay.
    if (!onlyThis) return;
  }
  const Color text = Color::named(NamedColor::textColor);
  ends->sequencePane->setColorOfSelectedColumns(text);
  ends->sequencePane->setColorOfTable(text);
}

}  // namespace

void registerSequenceLinkWiring(LinkWiring& wiring) {
  wiring.add(LinkKinds::value(LinkKind::SequenceLink),
             LinkWiring::KindWiring{.wire = labelSequenceInSpectrum, .unwire = stopLabellingSequence, .replacements = {}});
}

}  // namespace tessivane
