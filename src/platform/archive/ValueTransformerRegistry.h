// ValueTransformerRegistry - the process-wide table of value transformers by name.
//
// Thread-safe. Transformers are registered at start and never removed; a pointer answered by
// transformer() stays valid for the life of the process.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ValueTransformer.h"

namespace tessivane {

class ValueTransformerRegistry {
public:
  static ValueTransformerRegistry& shared();

  // Registers transformer under name; a second registration of a name replaces the first.
  void registerTransformer(std::string name, std::shared_ptr<const ValueTransformer> transformer);

  // The transformer registered under name, or nullptr.
  const ValueTransformer* transformer(std::string_view name) const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ValueTransformer>, std::less<>> transformers_;
  // Replaced transformers are kept so that pointers handed out earlier stay valid.
  std::vector<std::shared_ptr<const ValueTransformer>> retired_;
};

}  // namespace tessivane
