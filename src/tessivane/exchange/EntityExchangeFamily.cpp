// EntityExchangeFamily - the registration of the family's members.
#include "tessivane/exchange/EntityExchangeFamily.h"

#include "tessivane/exchange/ExchangeRegistry.h"
#include "tessivane/exchange/IonGroupExchange.h"
#include "tessivane/exchange/MarkerFragmentGroupExchange.h"
#include "tessivane/exchange/RuvTxtReaderRegistry.h"
#include "tessivane/exchange/SpectrumExchange.h"

namespace tessivane {

void registerEntityExchangeFamily() {
  registerEntityExchangeFamily(ExchangeRegistry::shared(), RuvTxtReaderRegistry::shared());
}

void registerEntityExchangeFamily(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  registerIonGroupExchange(exchange, readers);
  registerSpectrumExchange(exchange, readers);
  registerMarkerFragmentGroupExchange(exchange, readers);
}

}  // namespace tessivane
