// DistinctElements - which elements of a CBOR array to keep so that a set holds each value once.
#include "platform/archive/DistinctElements.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tessivane {
namespace {

// Any strict order does: by size, then by content.
bool bytesBefore(const Data& a, const Data& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
}

}  // namespace

std::vector<std::size_t> distinctElementIndexes(const nlohmann::json::array_t& elements) {
  std::vector<Data> forms;
  forms.reserve(elements.size());
  for (const nlohmann::json& element : elements) forms.push_back(nlohmann::json::to_cbor(element));
  return distinctElementIndexes(forms);
}

std::vector<std::size_t> distinctElementIndexes(std::span<const Data> forms) {
  std::vector<std::size_t> order(forms.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bytesBefore(forms[a], forms[b]); });
  auto duplicates = std::ranges::unique(order, [&](std::size_t a, std::size_t b) { return forms[a] == forms[b]; });
  order.erase(duplicates.begin(), duplicates.end());
  std::ranges::sort(order);
  return order;
}

}  // namespace tessivane
