/*
 * Connects the series of a data graph with the normalisation group it is linked to, so that edited
 * points flow back into the group. registerDataGraphLinkWiring files the wiring function under its
 * link kind; the function puts a callback on each series that names a chromatogram and leaves the
 * link holding what takes the callbacks off again.
 */
#include "tessivane/displays/graph/DataGraphLinkWiring.h"

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>

#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/NormalizationCurveSource.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"

namespace tessivane {

namespace {

void writeBackNormalizationCurves(Link& link, LinkFiling::Filed /*filed*/) {
  DisplayPane_DisplayManager* source = link.sourceOfLinkManager();
  DisplayPane_DisplayManager* target = link.targetOfLinkManager();
  // The group may stand at either end of the link; the other end must then be a data graph with a
  // container, or nothing is wired.
  const bool sourceIsGroup = dynamic_cast<NormalizationCurveSource*>(source) != nullptr;
  DisplayPane_DisplayManager* groupManager = sourceIsGroup ? source : target;
  auto* graph = dynamic_cast<DataGraph_DisplayManager*>(sourceIsGroup ? target : source);
  if (dynamic_cast<NormalizationCurveSource*>(groupManager) == nullptr || graph == nullptr || graph->container() == nullptr) return;

  std::vector<std::weak_ptr<DataGraphObject>> wired;
  for (const std::shared_ptr<DataGraphObject>& series : graph->container()->content()) {
    const auto uri = series->linkInfo().find(chromatogramURIStringKey);
    if (uri == series->linkInfo().end()) continue;
    // The callback can outlive the group's manager: the QPointer is then null, the cast gives null
    // and the edit is not written.
    series->setDataPointsChange([group = QPointer<DisplayPane_DisplayManager>(groupManager), key = uri->second](const DataGraphObject::Points& points) {
      auto* curves = dynamic_cast<NormalizationCurveSource*>(group.data());
      if (curves != nullptr && points != nullptr) curves->writeNormalizationFactors(key, *points);
    });
    // Held weakly, so the link does not keep series alive that the graph has dropped.
    wired.push_back(series);
  }
  link.holdWiring(Subscription([wired = std::move(wired)] {
    for (const std::weak_ptr<DataGraphObject>& one : wired)
      if (std::shared_ptr<DataGraphObject> series = one.lock()) series->setDataPointsChange(nullptr);
  }));
}

}  // namespace

void registerDataGraphLinkWiring(LinkWiring& wiring) {
  // No unwire function is needed, as the Subscription held by the link clears the callbacks.
  wiring.add(LinkKinds::value(LinkKind::NormGroupDataGraph),
             LinkWiring::KindWiring{.wire = writeBackNormalizationCurves, .unwire = nullptr, .replacements = {}});
}

}  // namespace tessivane
