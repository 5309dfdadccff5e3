// PaneKinds - every display kind of the application, and the wiring of the links between them. The module stands above all display folders:
// each folder registers its own kinds through one function of its own, so that the pane framework
// names no later class. Kinds are added in the order the display factory asks them: a folder's
// kinds before those of the folders built on it.
#pragma once

namespace tessivane {

class LinkWiring;
class PaneKindRegistry;

// Adds the kinds of every display folder to registry (the application does it once at start, on
// PaneKindRegistry::shared()). Adding them again replaces them with equal ones.
void registerPaneKinds(PaneKindRegistry& registry);
// Adds what links of the display folders' kinds wire (the application does it once at start, on
// LinkWiring::shared()); again, it replaces them with equal ones.
void registerLinkWirings(LinkWiring& wiring);

}  // namespace tessivane
