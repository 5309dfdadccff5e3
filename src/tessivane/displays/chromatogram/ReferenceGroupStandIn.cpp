/*
 * Shows a stored molecular reference group as plain text in a single label. The group is held only
 * as the pane's represented object and is cast back by group() on each call, so title, listing and
 * view read from one source. The registry entry can make the pane empty or for a given object. The
 * label's text is taken once, when makeView builds the pane.
 */
#include "tessivane/displays/chromatogram/ReferenceGroupStandIn.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

namespace {

PaneKind::Manager makeReferenceGroupStandIn(const RepresentedObject& dataObject, const Value::Dictionary&) {
  auto* group = dataObject.storedObject.as<MolecularReferenceGroup>();
  // An object of another kind gets no pane from this factory.
  if (group == nullptr) return nullptr;
  return makeManager<ReferenceGroupStandIn>(group);
}

}  // namespace

ReferenceGroupStandIn::ReferenceGroupStandIn(MolecularReferenceGroup* group)
    : DisplayPane_DisplayManager(std::string(nib)) {
  setRepresentedObject(RepresentedObject{.storedObject = group});
}

MolecularReferenceGroup* ReferenceGroupStandIn::group() const {
  return representedObject().storedObject.as<MolecularReferenceGroup>();
}

std::string ReferenceGroupStandIn::objectName() const {
  const MolecularReferenceGroup* shown = group();
  return shown != nullptr ? shown->objectName() : std::string();
}

std::string ReferenceGroupStandIn::listing() const {
  const MolecularReferenceGroup* shown = group();
  // A pane made by makeEmpty has no group, so its listing, like its name, is empty.
  if (shown == nullptr) return {};
  std::string text = kindOfObject() + ": " + shown->objectName();
  for (const MolecularReference* reference : shown->molecularReferences()) text += "\n" + reference->objectName();
  return text;
}

DisplayPane* ReferenceGroupStandIn::makeView() {
  auto* pane = new DisplayPane();
  auto* layout = new QVBoxLayout(pane);
  auto* text = new QLabel(QString::fromStdString(listing()), pane);
  text->setObjectName(QStringLiteral("referenceGroupListing"));
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(text);
  return pane;
}

void registerReferenceGroupStandIn(PaneKindRegistry& registry) {
  // The tag is the constant that archiveTag() answers, so both change together.
  registry.add(PaneKind{.tag = std::string(ReferenceGroupStandIn::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<ReferenceGroupStandIn>(); },
                        .factory = makeReferenceGroupStandIn});
}

}  // namespace tessivane
