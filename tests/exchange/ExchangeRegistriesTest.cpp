// The exchange registries an object sees are those of the services lent to its store: what another
// delegate registered (a test before this one, another program's start) and what a store without
// services would see never reach it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ExchangeTestModel.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/AttributeTextSetters.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/XMLExportable.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

// Registers something for one entity in each of three registries and checks which objects notice
// it. Every case pairs a registration with a probe that is given only an object, and one loop runs
// them all against a store with services and a store without. The registration is made first with
// a foreign delegate, then with the lent services. This constant is what the registered setter
// writes, and it differs from the 7 being restored so that the setter's work can be recognised.
constexpr std::int32_t setByTheSetter = 99;

class ExchangeRegistries : public testing::ExchangeStoreTest {};

TEST_F(ExchangeRegistries, AnObjectSeesOnlyTheRegistrationsOfTheServicesLentToItsStore) {
  // The registration takes the services as a parameter so that the same one can be made with
  // either delegate. The probe receives no services and has to reach the registry through the
  // object.
  struct Case {
    const char* registry;
    std::function<void(const ProcessServices&)> registerFragment;
    std::function<bool(ManagedObject& fragment)> seen;
  };
  const Case cases[] = {
      {"exchange entries",
       [](const ProcessServices& services) {
         // Only the presence of the entry is probed, so the fixed strings returned here are never
         // compared.
         services.registry<ExchangeRegistry>().registerEntity(
             "Fragment", {.exportable = XMLExportable{.objectName = [](ManagedObject&) { return std::string("f"); },
                                                      .kindOfObject = [](ManagedObject&) { return std::string("F"); }}});
       },
       [](ManagedObject& fragment) { return xmlExportable(fragment) != nullptr; }},
      {"ruvTxt readers",
       [](const ProcessServices& services) {
         services.registry<RuvTxtReaderRegistry>().registerReader("Fragment", std::make_shared<const RuvTxtEntityReader>());
       },
       [](ManagedObject& fragment) {
         return RuvTxtReaderRegistry::of(fragment.managedObjectContext()).reader(fragment.entity()) != nullptr;
       }},
      {"attribute text setters",
       [](const ProcessServices& services) {
         services.registry<AttributeTextSetters>().registerSetter(
             "Fragment", "charge", [](ManagedObject& object, std::string_view) {
               // The setter ignores the text it is given, so 99 in the attribute can only mean
               // that it ran.
               ignoreResult(object.setValueForKey("charge", setByTheSetter), "the test reads the value back");
             });
       },
       [this](ManagedObject& fragment) {
         const AttributeText text{"charge", "7"};
         restoreAttributes(fragment, std::span(&text, 1));
         const PropertyValue charge = get(fragment, "charge");
         // The type is tested before the value is read, because std::get throws when the variant
         // holds another alternative.
         return std::get_if<std::int32_t>(&charge) != nullptr && std::get<std::int32_t>(charge) == setByTheSetter;
       }},
  };

  // Uses the same model, so the entity exists here too, but this container is lent no services.
  PersistentContainer unlent("Unlent", testing::exchangeTestModel());
  unlent.setPersistentStoreDescription({.url = folder_.path() / "unlent.store"});
  ASSERT_TRUE(unlent.loadPersistentStores().has_value());
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.registry);
    // Inserted before either registration, so the probe must find entries added after the object
    // was created.
    ManagedObject& fragment = insert("Fragment");
    ManagedObject& elsewhere = **unlent.viewContext().insertNewObjectForEntityForName("Fragment");
    {
      // The foreign delegate lives until the end of this block, so its registration still exists
      // while the probe runs.
      testing::TestProcessDelegate other;
      entry.registerFragment(other.services());
      EXPECT_FALSE(entry.seen(fragment)) << "another delegate's registration";
    }
    entry.registerFragment(services());
    // Shows that the probe can detect a registration at all; without this the negative checks
    // would prove nothing.
    EXPECT_TRUE(entry.seen(fragment)) << "a registration with the services lent to the store";
    EXPECT_FALSE(entry.seen(elsewhere)) << "a store lent no services";
  }
}

}  // namespace
}  // namespace tessivane
