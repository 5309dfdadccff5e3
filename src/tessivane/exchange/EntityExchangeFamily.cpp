// EntityExchangeFamily - the registration of the family's members.
#include "tessivane/exchange/EntityExchangeFamily.h"

#include "tessivane/exchange/ChromatogramRuvXMLExport.h"
#include "tessivane/exchange/DatabaseSearchJoinExchange.h"
#include "tessivane/exchange/ExchangeRegistry.h"
#include "tessivane/exchange/FragmentSpectrumExchange.h"
#include "tessivane/exchange/IonGroupExchange.h"
#include "tessivane/exchange/MolecularMarkerGroupExchange.h"
#include "tessivane/exchange/MolecularReferenceGroupExchange.h"
#include "tessivane/exchange/PrecursorListGroupExchange.h"
#include "tessivane/exchange/ProteinGroupExchange.h"
#include "tessivane/exchange/RuvTxtReaderRegistry.h"
#include "tessivane/exchange/SearchResultExchange.h"
#include "tessivane/exchange/SpectrumExchange.h"

namespace tessivane {

// Fills the exchange and reader registries by handing them to the registration function of one
// member after another; the form without arguments passes the shared registries to the form that
// takes them.
void registerEntityExchangeFamily() {
  registerEntityExchangeFamily(ExchangeRegistry::shared(), RuvTxtReaderRegistry::shared());
}

// This form names no shared registry itself, so a caller can have the same members registered in a
// pair of its own. Both are taken by reference and have to exist before the call.
void registerEntityExchangeFamily(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  registerIonGroupExchange(exchange, readers);
  registerSpectrumExchange(exchange, readers);
  registerSearchResultExchange(exchange, readers);
  registerDatabaseSearchJoinExchange(exchange, readers);
  registerProteinGroupExchange(exchange, readers);
  registerMolecularMarkerGroupExchange(exchange, readers);
  registerMolecularReferenceGroupExchange(exchange, readers);
  registerPrecursorListGroupExchange(exchange, readers);
  // This call and the next get only the exchange registry, so the readers passed in here do not
  // reach them.
  registerFragmentSpectrumExchange(exchange);
  registerChromatogramExchange(exchange);
}

}  // namespace tessivane
