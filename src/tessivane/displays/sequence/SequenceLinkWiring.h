// SequenceLinkWiring - what a "SequenceLink" between a sequence pane and a spectrum pane does: the
// sequence joins the sequences of the spectrum's view, takes a column colour of its own, and the
// spectrum pane labels the ions selected in the sequence's table for as long as the link lasts.
// Registered by displays/kinds.
#pragma once

namespace tessivane {

class LinkWiring;

void registerSequenceLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
