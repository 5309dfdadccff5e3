// CollectionPaneKinds - stand-ins of the collection's display kinds for the tests: a manager of a
// kind's tag and nib that shows a stored member, names it in its archive by URI and cannot be
// restored once the member is gone. Registered for a few rows of the factory table; a spectrum
// pane makes a new spectrum view and a map pane a new map, as the real ones do.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"

namespace tessivane::testing {

// Tag and nib are data of the instance, so one class serves each row registered below. The shown
// member travels through the archive as a URI: encodeState writes it, and decodeState looks it up
// again through the environment's objectOfURI.
class MemberPane_DisplayManager : public DisplayPane_DisplayManager {
public:
  MemberPane_DisplayManager(std::string tag, std::string nib) : DisplayPane_DisplayManager(std::move(nib)), tag_(std::move(tag)) {}

  // The view points into `tag_`, so it is valid only as long as the manager lives.
  std::string_view archiveTag() const override { return tag_; }
  void encodeState(KeyedArchiver& archiver) const override {
    DisplayPane_DisplayManager::encodeState(archiver);
    // A pane that shows nothing writes no "member" entry.
    if (const ManagedObject* object = representedObject().storedObject.get()) archiver.encodeUrl("member", Url{uriOfObject(*object)});
  }
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override {
    // The base state is read first, as encodeState wrote it first; its error ends the decoding
    // before the represented object is touched.
    if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
    Expected<Url> uri = unarchiver.decodeUrl("member");
    // A "member" entry that cannot be read as a URL fails the decoding. That differs from a
    // readable URI whose object is gone, which is handled below.
    if (!uri) return unexpected(uri.error());
    ManagedObject* member = environment().objectOfURI(uri->absoluteString);
    setRepresentedObject(RepresentedObject{.storedObject = member});
    // The decoding still succeeds when the lookup finds nothing, so a caller has to ask
    // couldNotBeRestored() and not rely on the returned value alone.
    setCouldNotBeRestored(member == nullptr);
    return {};
  }

private:
  std::string tag_;
};

// Makes a pane for a member that already exists and creates no stored object. The factories and
// recover functions below end here, and tests call it directly to fill proxies. A null `member`
// gives a pane that shows nothing.
inline PaneKind::Manager memberPane(const PaneEnvironment& environment, std::string_view tag, std::string_view nib,
                                    ManagedObject* member) {
  auto manager = makeManager<MemberPane_DisplayManager>(environment, std::string(tag), std::string(nib));
  manager->setRepresentedObject(RepresentedObject{.storedObject = member});
  return manager;
}

// The lambdas capture the strings by value because the registry keeps them after this call has
// returned. `factory` uses the nib of the row, while `recover` takes the nib its caller passes in.
inline void addMemberKind(PaneKindRegistry& registry, std::string tag, std::string nib) {
  registry.add(PaneKind{
      .tag = tag,
      .version = 1,
      .makeEmpty =
          [tag, nib](const PaneEnvironment& environment) {
            // No represented object is set here; decodeState can supply it afterwards.
            return makeManager<MemberPane_DisplayManager>(environment, tag, nib);
          },
      .factory = [tag, nib](
                     const PaneEnvironment& environment, const RepresentedObject& object,
                     const Value::Dictionary&) { return memberPane(environment, tag, nib, object.storedObject.get()); },
      .recover = [tag](const PaneEnvironment& environment, const RepresentedObject& member,
                       std::string_view nib) { return memberPane(environment, tag, nib, member.storedObject.get()); }});
}

// The kinds of the tests: their rows of the factory table, with the spectrum and map panes making
// the view or map they show.
inline void registerCollectionPaneKinds(PaneKindRegistry& registry) {
  // Only the first element names std::pair; the plain braces after it take the same type, a pair
  // of C strings, which addMemberKind receives as std::string.
  for (auto [tag, nib] : {std::pair{"Sequence_DisplayManager", "SequenceView"}, {"ChromatogramGroup_DisplayManager", "ChromatogramGroupView"},
                          {"IonGroup_DisplayManager", "IonGroupView"}, {"NormGroup_DisplayManager", "NormGroupView"},
                          {"Precursor_DisplayManager", "PrecursorView"}, {"ProteinGroup_DisplayManager", "ProteinGroupView"},
                          {"ProteinGroupPeptide_DisplayManager", "ProteinGroupPeptideView"},
                          {"ChroGroupAlignment_DisplayManager", "MapAlignmentView"}})
    addMemberKind(registry, tag, nib);
  // Here `factory` and `recover` expect different objects: the factory gets a spectrum and wraps
  // it in a new view, while recover gets the stored view itself and shows it. Sending a restored
  // member through the factory would not work, since a view is not a spectrum.
  registry.add(PaneKind{
      .tag = "Spectrum_DisplayManager",
      .version = 1,
      .makeEmpty =
          [](const PaneEnvironment& environment) {
            return makeManager<MemberPane_DisplayManager>(environment, "Spectrum_DisplayManager", "SpectrumView");
          },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary&) -> PaneKind::Manager {
        auto* spectrum = object.storedObject.as<SpectrumSingle>();
        // Anything but a spectrum gives no pane, and nothing has been inserted yet at this point.
        if (spectrum == nullptr) return nullptr;
        // The view goes into the spectrum's own context, so that both ends of the relationship set
        // next belong to the same one.
        auto* view = *spectrum->managedObjectContext()->insertNewObject<SpectrumView>("SpectrumView");
        view->setSpectrum(spectrum);
        return memberPane(environment, "Spectrum_DisplayManager", "SpectrumView", view);
      },
      .recover =
          [](const PaneEnvironment& environment, const RepresentedObject& member, std::string_view nib) {
            return memberPane(environment, "Spectrum_DisplayManager", nib, member.storedObject.get());
          }});
  // The same split for maps: the factory takes a chromatogram and makes a map for it, recover
  // takes a map that is already stored.
  registry.add(
      PaneKind{.tag = "ChromatogramMap_DisplayManager",
               .version = 1,
               .makeEmpty =
                   [](const PaneEnvironment& environment) {
                     return makeManager<MemberPane_DisplayManager>(environment, "ChromatogramMap_DisplayManager",
                                                                   "ChromatogramMapView");
                   },
               .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                             const Value::Dictionary&) -> PaneKind::Manager {
                 auto* chromatogram = object.storedObject.as<Chromatogram>();
                 if (chromatogram == nullptr) return nullptr;
                 auto* map = *chromatogram->managedObjectContext()->insertNewObject<ChromatogramMap>("ChromatogramMap");
                 // The pane represents the map and not the chromatogram, so this link is the way
                 // from the pane back to the chromatogram.
                 map->setChromatogram(chromatogram);
                 return memberPane(environment, "ChromatogramMap_DisplayManager", "ChromatogramMapView", map);
               },
               .recover =
                   [](const PaneEnvironment& environment, const RepresentedObject& member, std::string_view nib) {
                     // The member is shown as given; making a map here would add another one at
                     // each recovery.
                     return memberPane(environment, "ChromatogramMap_DisplayManager", nib, member.storedObject.get());
                   }});
}

}  // namespace tessivane::testing
