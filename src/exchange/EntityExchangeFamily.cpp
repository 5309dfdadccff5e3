// EntityExchangeFamily - the registration of the family's members.
#include "exchange/EntityExchangeFamily.h"

#include "foundations/ProcessServices.h"
#include "exchange/AttributeTextSetters.h"
#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/DatabaseSearchJoinExchange.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/FragmentSpectrumExchange.h"
#include "exchange/IonGroupExchange.h"
#include "exchange/MolecularMarkerGroupExchange.h"
#include "exchange/MolecularReferenceGroupExchange.h"
#include "exchange/PrecursorListGroupExchange.h"
#include "exchange/ProteinGroupExchange.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/SearchResultExchange.h"
#include "exchange/SpectrumExchange.h"

namespace tessivane {

// Fills the three registries that the exchange formats look their entities up in. The overload for
// ProcessServices only fetches those registries and hands them on, so the overload that takes them
// directly holds the whole list of registrations. Both return nothing, so a caller learns of no
// failure from them.
void registerEntityExchangeFamily(const ProcessServices& services) {
  registerEntityExchangeFamily(services.registry<ExchangeRegistry>(), services.registry<RuvTxtReaderRegistry>(),
                               services.registry<AttributeTextSetters>());
}

// ExchangeRegistry keeps the later of two entries for the same entity name, so if two of these
// calls registered one name, their order would decide which entry counts.
void registerEntityExchangeFamily(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                  AttributeTextSetters& setters) {
  registerIonGroupExchange(exchange, readers);
  registerSpectrumExchange(exchange, readers);
  registerSearchResultExchange(exchange, readers);
  registerDatabaseSearchJoinExchange(exchange, readers);
  registerProteinGroupExchange(exchange, readers);
  registerMolecularMarkerGroupExchange(exchange, readers);
  registerMolecularReferenceGroupExchange(exchange, readers);
  registerPrecursorListGroupExchange(exchange, readers, setters);
  // The last two take no reader registry: they are handed the exchange table alone.
  registerFragmentSpectrumExchange(exchange);
  registerChromatogramExchange(exchange);
}

}  // namespace tessivane
