// SearchLinkWiring - the link kinds whose rules name the result panes: a peptide pane keeps only its
// newest "IonChromatogram" and "ReferenceIonSpectrum" link, so the quantity displays always find
// the pane they opened last.
#pragma once

namespace tessivane {

class LinkWiring;

void registerSearchLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
