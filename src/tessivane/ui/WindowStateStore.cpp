// WindowStateStore - "window-state.cbor": the windows to restore, read once and written atomically.
#include "tessivane/ui/WindowStateStore.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/core.h>

#include "platform/core/ApplicationPaths.h"
#include "platform/core/Log.h"
#include "platform/core/ValueCodec.h"
#include "platform/io/AtomicFile.h"
#include "tessivane/ui/LogCategory.h"

namespace tessivane {
namespace {

constexpr std::string_view windowsKey = "windows";
constexpr std::string_view windowIdentifierKey = "identifier";
constexpr std::string_view frameKey = "frame";
constexpr std::string_view stateKey = "state";
// Bounds what a damaged file can make the decoder build: at most 262,144 elements, nested 32 deep.
// The byte limit is the one readFile() checks, repeated because decode() also takes bytes from
// other callers.
constexpr DecodeLimits fileLimits{.maxBytes = WindowStateStore::maximumFileSize, .maxDepth = 32,
                                  .maxElements = std::size_t{1} << 18};

Error damaged(std::string what) { return Error::malformedInput(fmt::format("window state: {}", what)); }

// Takes exactly four integers: x, y, width, height. A missing frame arrives as null and is refused
// like one of the wrong type or length.
Expected<QRect> decodeFrame(const Value* frame, std::size_t index) {
  const Value::Array* numbers = frame != nullptr ? frame->arrayValue() : nullptr;
  if (numbers == nullptr || numbers->size() != 4) return unexpected(damaged(fmt::format("window {} has no frame", index)));
  int parts[4];
  for (std::size_t part = 0; part < 4; ++part) {
    std::optional<std::int64_t> number = (*numbers)[part].integerValue();
    const std::int64_t limit = part < 2 ? RestorableWindow::maximumCoordinate : RestorableWindow::maximumSize;
    // A position may be negative, as on a screen left of the main one, but a width or height of 0
    // is refused.
    const std::int64_t least = part < 2 ? -limit : 1;
    if (!number || *number < least || *number > limit)
      return unexpected(damaged(fmt::format("window {} has a frame out of bounds", index)));
    // Narrowed only after the 64-bit value has passed the bounds.
    parts[part] = static_cast<int>(*number);
  }
  return QRect(parts[0], parts[1], parts[2], parts[3]);
}

Expected<RestorableWindow> decodeWindow(const Value& entry, std::size_t index) {
  const std::string* identifier = entry.find(windowIdentifierKey) ? entry.find(windowIdentifierKey)->stringValue() : nullptr;
  if (identifier == nullptr || identifier->empty())
    return unexpected(damaged(fmt::format("window {} has no identifier", index)));
  Expected<QRect> frame = decodeFrame(entry.find(frameKey), index);
  if (!frame) return unexpected(frame.error());
  RestorableWindow window{.identifier = *identifier, .frame = *frame, .state = {}};
  // The state is optional: without one the window gets an empty dictionary, while a state of
  // another type is an error.
  if (const Value* state = entry.find(stateKey)) {
    if (state->dictionaryValue() == nullptr)
      return unexpected(damaged(fmt::format("window {} has a state that is no dictionary", index)));
    window.state = *state->dictionaryValue();
  }
  return window;
}

Expected<Data> readFile(const std::filesystem::path& file) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", file.string(), error.message())));
  // Checked before reading, so that an oversized file is never loaded into memory.
  if (size > WindowStateStore::maximumFileSize)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} bytes is too large", file.string(), size)));
  std::ifstream stream(file, std::ios::binary);
  Data bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) return unexpected(Error::io(fmt::format("{}: cannot be read", file.string())));
  return bytes;
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path file, std::chrono::milliseconds writeDelay)
    : file_(std::move(file)) {
  timer_.setSingleShot(true);
  timer_.setInterval(writeDelay);
  // A delayed write has no caller to answer, so its failure is logged here. The connection ends
  // with timer_, a member, and so cannot outlast the store.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (Expected<void> written = writeNow(); !written) logError(uiLogCategory, written.error().description());
  });
}

std::filesystem::path WindowStateStore::defaultFile() { return applicationDataFolder() / fileName; }

std::vector<RestorableWindow> WindowStateStore::read() const {
  std::error_code error;
  // A missing file, as at a first start, gives no windows and no warning.
  if (!std::filesystem::exists(file_, error)) return {};
  Expected<Data> bytes = readFile(file_);
  // Failures to read and to decode meet in one result, so that both end in the warning below.
  Expected<std::vector<RestorableWindow>> windows = bytes ? decode(*bytes) : unexpected(bytes.error());
  if (!windows) {
    logWarning(uiLogCategory,
               fmt::format("{}; the windows start afresh ({})", windows.error().description(), file_.string()));
    return {};
  }
  return *windows;
}

void WindowStateStore::setProvider(const std::string& identifier, Provider provider) {
  providers_.insert_or_assign(identifier, std::move(provider));
}

void WindowStateStore::removeProvider(const std::string& identifier) { providers_.erase(identifier); }

void WindowStateStore::invalidateRestorableState() {
  // A running timer is not restarted, so steady invalidations cannot put the write off. With the
  // default delay, calls at 0, 500 and 1900 ms give one write at 2000 ms.
  if (!timer_.isActive()) timer_.start();
}

Expected<void> WindowStateStore::writeNow() {
  // This write covers the pending one. Stopping comes before the providers are asked, so an
  // invalidation made by one of them starts a new delay instead of being cancelled.
  timer_.stop();
  return writeFileAtomically(file_, encode(openWindows()));
}

std::vector<RestorableWindow> WindowStateStore::openWindows() const {
  std::vector<RestorableWindow> windows;
  // Goes in the order of the identifiers, not the order of opening. A provider must not remove its
  // own entry while it is asked, since the loop stands on it.
  for (const auto& [identifier, provider] : providers_) {
    if (std::optional<RestorableWindow> window = provider()) windows.push_back(std::move(*window));
  }
  return windows;
}

Data WindowStateStore::encode(const std::vector<RestorableWindow>& windows) {
  Value::Array entries;
  for (const RestorableWindow& window : windows) {
    const QRect& frame = window.frame;
    entries.emplace_back(Value::Dictionary{
        {std::string(windowIdentifierKey), window.identifier},
        {std::string(frameKey), Value::Array{frame.x(), frame.y(), frame.width(), frame.height()}},
        {std::string(stateKey), window.state},
    });
  }
  return encodeCbor(Value::Dictionary{{std::string(windowsKey), std::move(entries)}});
}

// All or nothing: one damaged window refuses the whole list, so callers never get part of it.
// Other keys beside the list are ignored.
Expected<std::vector<RestorableWindow>> WindowStateStore::decode(std::span<const std::uint8_t> bytes) {
  Expected<Value> root = decodeCbor(bytes, fileLimits);
  if (!root) return unexpected(root.error());
  // Points into root, which must stay alive until the last window is decoded.
  const Value* entries = root->find(windowsKey);
  if (entries == nullptr || entries->arrayValue() == nullptr) return unexpected(damaged("no list of windows"));
  // Checked before any window is decoded: 1000 entries pass, 1001 do not.
  if (entries->arrayValue()->size() > maximumWindowCount) return unexpected(damaged("too many windows"));
  std::vector<RestorableWindow> windows;
  for (std::size_t index = 0; index < entries->arrayValue()->size(); ++index) {
    Expected<RestorableWindow> window = decodeWindow((*entries->arrayValue())[index], index);
    if (!window) return unexpected(window.error());
    windows.push_back(std::move(*window));
  }
  return windows;
}

}  // namespace tessivane
