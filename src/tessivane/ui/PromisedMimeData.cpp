/*
 * Keeps a provider for each offered format and runs it when Qt asks for the data through
 * retrieveData, matching formats regardless of case.
 */
#include "tessivane/ui/PromisedMimeData.h"

#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

void PromisedMimeData::promise(const QString& format, Provider provider) {
  if (!formats_.contains(format)) formats_.append(format);
  providers_.insert_or_assign(format, std::move(provider));
}

bool PromisedMimeData::hasFormat(const QString& format) const {
  for (const QString& offered : formats_)
    if (pasteboardTypesEqual(offered, format)) return true;
  return false;
}

QStringList PromisedMimeData::formats() const { return formats_; }

QVariant PromisedMimeData::retrieveData(const QString& format, QMetaType /*type*/) const {
  for (const auto& [offered, provider] : providers_) {
    if (!pasteboardTypesEqual(offered, format)) continue;
    auto made = delivered_.find(offered);
    // The result is stored even when it is empty, so a provider runs once per format; a null
    // provider counts as delivered with no bytes.
    if (made == delivered_.end()) made = delivered_.emplace(offered, provider ? provider() : QByteArray()).first;
    return made->second;
  }
  return {};
}

}  // namespace tessivane
