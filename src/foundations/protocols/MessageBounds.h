// MessageBounds - what a message between the application and its import services can hold decoded,
// method by method, so that a frame beyond it is refused before it is decoded: the files a user
// chooses (thousands of references and their dictionaries), the store's reference, the
// application's defaults and one progress update, no more.
#pragma once

#include <cstddef>

namespace tessivane {

struct MessageBounds {
  static constexpr std::size_t noArguments = std::size_t{4} << 10;
  static constexpr std::size_t testArguments = std::size_t{64} << 10;
  static constexpr std::size_t chosenFiles = std::size_t{16} << 20;
  static constexpr std::size_t importRequest = std::size_t{32} << 20;
  static constexpr std::size_t storeReply = std::size_t{1} << 20;
  static constexpr std::size_t defaultsReply = std::size_t{16} << 20;
  static constexpr std::size_t progressUpdate = std::size_t{1} << 20;
};

}  // namespace tessivane
