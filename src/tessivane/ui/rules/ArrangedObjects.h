// ArrangedObjects - the rows of a table as an array controller keeps them: the content in its
// order, the selection by arranged index, and every change announced to one listener before and
// after it happens, so that a table model can bracket it.
//
// The arranged objects are the content ordered by the sort descriptors (content order without any),
// the first descriptor first, ties kept in content order, then filtered by the filter predicate
// (every row without one). Changing the descriptors or the predicate rearranges the rows; rows
// added later that pass the predicate are arranged at the end, and a row inserted at an arranged
// index stands there, until the next rearrangement. The content keeps its own order: an insert
// goes before the content row it displaces.
//
// The selection follows its rows through inserts, removals and rearrangements. Not thread-safe: the
// owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessivane {

struct ArrangedObjectsChange {
  enum class Kind { reset, insert, remove, update, rearrange };
  Kind kind = Kind::reset;
  std::size_t first = 0;  // arranged index of the first row changed (insert, remove, update)
  std::size_t count = 0;  // rows inserted, removed or updated
  // Of a rearrangement, once done: the new arranged index of the row at each former one.
  std::vector<std::size_t> movedTo{};

  friend bool operator==(const ArrangedObjectsChange&, const ArrangedObjectsChange&) = default;
};

template <class T>
class ArrangedObjects {
public:
  using Change = ArrangedObjectsChange;
  using IndexSet = std::set<std::size_t>;
  // Called with done false before a change and with done true after it.
  using Listener = std::function<void(const Change& change, bool done)>;
  using SelectionListener = std::function<void()>;
  // Whether a row is arranged.
  using FilterPredicate = std::function<bool(const T&)>;
  // Orders rows by one key: compare answers less than, equal to or greater than 0. A descriptor
  // with text orders rows by the bytes of their texts instead, each row's asked once per
  // arrangement (a sort compares each row many times); a text must stay valid until the
  // arrangement is done.
  struct SortDescriptor {
    std::string key{};
    bool ascending = true;
    std::function<int(const T&, const T&)> compare{};
    std::function<std::string_view(const T&)> text{};
  };

  void setListener(Listener listener) { listener_ = std::move(listener); }
  void setSelectionListener(SelectionListener listener) { selectionListener_ = std::move(listener); }

  const std::vector<T>& content() const { return objects_; }
  std::vector<T> arrangedObjects() const {
    std::vector<T> arranged;
    arranged.reserve(arranged_.size());
    for (std::size_t contentIndex : arranged_) arranged.push_back(objects_[contentIndex]);
    return arranged;
  }
  // The number of arranged rows (the content less the rows the filter leaves out).
  std::size_t count() const { return arranged_.size(); }
  bool isEmpty() const { return arranged_.empty(); }
  // Requires index < count().
  const T& objectAtArrangedIndex(std::size_t index) const { return objects_.at(arranged_.at(index)); }
  // Where the row at contentIndex stands among the arranged rows; none past the end.
  std::optional<std::size_t> arrangedIndexOfContentIndex(std::size_t contentIndex) const {
    auto found = std::find(arranged_.begin(), arranged_.end(), contentIndex);
    if (found == arranged_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - arranged_.begin());
  }

  // Replaces every row, arranged by the sort descriptors and the filter predicate (a row filter
  // goes); the selection is emptied.
  void setContent(std::vector<T> objects) {
    const bool hadSelection = !selection_.empty();
    notify({Change::Kind::reset, 0, 0}, false);
    objects_ = std::move(objects);
    rowFilter_.reset();  // decided for other rows
    arranged_ = arrangedContentIndexes();
    selection_.clear();
    notify({Change::Kind::reset, 0, 0}, true);
    if (hadSelection) selectionChanged();
  }

  const FilterPredicate& filterPredicate() const { return filter_; }
  // Arranges the rows that pass predicate (every row for none), in the order of the sort
  // descriptors; the selected rows that stay arranged stay selected. Replaces a row filter.
  void setFilterPredicate(FilterPredicate predicate) {
    filter_ = std::move(predicate);
    rowFilter_.reset();
    rearrangeObjects();
  }
  // Arranges the rows that pass test, asked with each row's index among all rows in the order of
  // the sort descriptors; rows added later do not pass. Replaces the filter predicate. The views see
  // one reset: the unfiltered arrangement the test is asked against is never shown.
  void setRowFilter(const std::function<bool(std::size_t arrangedRow)>& test) {
    const std::vector<std::size_t> selectedContent = selectedContentIndexes();
    filter_ = {};
    rowFilter_.reset();
    std::vector<std::size_t> unfiltered = arrangedContentIndexes();
    std::vector<bool> passing(objects_.size(), false);
    for (std::size_t row = 0; row < unfiltered.size(); ++row) passing[unfiltered[row]] = test(row);
    rowFilter_ = std::move(passing);
    // Arranged from the unfiltered order, as a rearrangement of the shown rows would be.
    rearrange(selectedContent, std::move(unfiltered));
  }
  // Arranges only the content rows at contentIndexes (ascending, each under the content's size), as
  // a row filter passing exactly them would; rows added later do not pass. Without sort descriptors
  // the indexes become the arrangement as they stand, so that the views' one reset costs no pass
  // over all rows: a long table's filter evaluated elsewhere is swapped in at once.
  void setArrangedContentIndexes(std::vector<std::size_t> contentIndexes) {
    const std::vector<std::size_t> selectedContent = selectedContentIndexes();
    filter_ = {};
    std::vector<bool> passing(objects_.size(), false);
    for (std::size_t index : contentIndexes) passing[index] = true;
    rowFilter_ = std::move(passing);
    const bool hadSelection = !selection_.empty();
    notify({Change::Kind::reset, 0, 0}, false);
    arranged_ = std::move(contentIndexes);
    if (!sortDescriptors_.empty()) arranged_ = arrangedContentIndexes();
    selection_.clear();
    if (hadSelection) {
      std::vector<std::size_t> arrangedIndexOfContent(objects_.size(), objects_.size());
      for (std::size_t index = 0; index < arranged_.size(); ++index) arrangedIndexOfContent[arranged_[index]] = index;
      for (std::size_t contentIndex : selectedContent) {
        const std::size_t arranged = arrangedIndexOfContent[contentIndex];
        if (arranged < objects_.size()) selection_.insert(arranged);
      }
    }
    notify({Change::Kind::reset, 0, 0}, true);
    // Told even when the same rows stay selected: a reset empties the views' selections.
    if (hadSelection) selectionChanged();
  }
  bool isFiltered() const { return filter_ || rowFilter_; }
  // Arranges the content anew by the sort descriptors and the filter predicate, keeping the
  // selection on the rows that stay.
  void rearrangeObjects() { rearrange(selectedContentIndexes(), arranged_); }

  const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
  // Rearranges the rows by descriptors; the selected rows stay selected. The selection listener is
  // not told, since the same objects stay selected.
  void setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    sortDescriptors_ = std::move(descriptors);
    std::vector<std::size_t> rearranged = arrangedContentIndexes();
    if (rearranged.size() != arranged_.size()) {  // a row inserted past the filter goes now
      rearrangeObjects();
      return;
    }
    std::vector<std::size_t> arrangedIndexOfContent(objects_.size());
    for (std::size_t index = 0; index < rearranged.size(); ++index) arrangedIndexOfContent[rearranged[index]] = index;
    Change change{Change::Kind::rearrange, 0, arranged_.size()};
    notify(change, false);
    change.movedTo.reserve(arranged_.size());
    for (std::size_t contentIndex : arranged_) change.movedTo.push_back(arrangedIndexOfContent[contentIndex]);
    IndexSet moved;
    for (std::size_t selected : selection_) moved.insert(change.movedTo[selected]);
    arranged_ = std::move(rearranged);
    selection_ = std::move(moved);
    notify(change, true);
  }

  // Appends objects at the end of the content, and those that pass the filter at the end of the
  // arranged rows; answers the arranged index of the first one arranged.
  std::size_t addObjects(std::vector<T> objects) {
    const std::size_t first = arranged_.size();
    const std::size_t firstContent = objects_.size();
    std::size_t passing = 0;
    for (const T& object : objects)
      if (!rowFilter_ && (!filter_ || filter_(object))) ++passing;
    const Change change{Change::Kind::insert, first, passing};
    if (passing > 0) notify(change, false);
    std::move(objects.begin(), objects.end(), std::back_inserter(objects_));
    if (rowFilter_) rowFilter_->resize(objects_.size(), false);
    for (std::size_t contentIndex = firstContent; contentIndex < objects_.size(); ++contentIndex)
      if (passes(contentIndex)) arranged_.push_back(contentIndex);
    if (passing > 0) notify(change, true);
    return first;
  }

  // Inserts object before the row at arranged index (at the end for index count()); in the content
  // it goes before that row too.
  void insertObjectAtArrangedObjectIndex(T object, std::size_t index) {
    index = std::min(index, arranged_.size());
    const Change change{Change::Kind::insert, index, 1};
    notify(change, false);
    const std::size_t contentIndex = index < arranged_.size() ? arranged_[index] : objects_.size();
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(contentIndex), std::move(object));
    if (rowFilter_) rowFilter_->insert(rowFilter_->begin() + static_cast<std::ptrdiff_t>(contentIndex), false);
    for (std::size_t& arranged : arranged_) {
      if (arranged >= contentIndex) ++arranged;
    }
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), contentIndex);
    IndexSet shifted;
    for (std::size_t selected : selection_) shifted.insert(selected >= index ? selected + 1 : selected);
    const bool selectionMoved = shifted != selection_;
    selection_ = std::move(shifted);
    notify(change, true);
    if (selectionMoved) selectionChanged();
  }

  // Puts object in place of the row at index, keeping the selection; indexes past the end are
  // passed over.
  void replaceObjectAtArrangedObjectIndex(T object, std::size_t index) {
    if (index >= arranged_.size()) return;
    const Change change{Change::Kind::update, index, 1};
    notify(change, false);
    objects_[arranged_[index]] = std::move(object);
    notify(change, true);
  }

  // Removes the rows at indexes, announced from the last to the first; indexes past the end are
  // passed over. The indexes are a copy: listeners may change the selection while rows go, and the
  // selection is what callers usually pass.
  void removeObjectsAtArrangedObjectIndexes(IndexSet indexes) {
    IndexSet remaining = selection_;
    bool removedAny = false;
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
      if (*index >= arranged_.size()) continue;
      const Change change{Change::Kind::remove, *index, 1};
      notify(change, false);
      const std::size_t contentIndex = arranged_[*index];
      objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(contentIndex));
      if (rowFilter_) rowFilter_->erase(rowFilter_->begin() + static_cast<std::ptrdiff_t>(contentIndex));
      arranged_.erase(arranged_.begin() + static_cast<std::ptrdiff_t>(*index));
      for (std::size_t& arranged : arranged_) {
        if (arranged > contentIndex) --arranged;
      }
      IndexSet shifted;
      for (std::size_t selected : remaining) {
        if (selected != *index) shifted.insert(selected > *index ? selected - 1 : selected);
      }
      remaining = std::move(shifted);
      removedAny = true;
      notify(change, true);
    }
    if (removedAny && remaining != selection_) {
      selection_ = std::move(remaining);
      selectionChanged();
    }
  }

  const IndexSet& selectionIndexes() const { return selection_; }
  // The one selected row, or none when no row or several rows are selected.
  std::optional<std::size_t> singleSelectionIndex() const {
    if (selection_.size() != 1) return std::nullopt;
    return *selection_.begin();
  }
  // Selects the rows at indexes (those past the end are dropped); answers whether the selection
  // changed.
  bool setSelectionIndexes(IndexSet indexes) {
    for (auto index = indexes.begin(); index != indexes.end();) {
      index = *index >= arranged_.size() ? indexes.erase(index) : std::next(index);
    }
    if (indexes == selection_) return false;
    selection_ = std::move(indexes);
    selectionChanged();
    return true;
  }

private:
  std::vector<std::size_t> selectedContentIndexes() const {
    std::vector<std::size_t> selectedContent;
    for (std::size_t selected : selection_) selectedContent.push_back(arranged_[selected]);
    return selectedContent;
  }
  // Arranges the rows anew, from previous as the former arrangement, and selects the rows of
  // selectedContent that stay arranged.
  void rearrange(const std::vector<std::size_t>& selectedContent, std::vector<std::size_t> previous) {
    notify({Change::Kind::reset, 0, 0}, false);
    arranged_ = std::move(previous);
    arranged_ = arrangedContentIndexes();
    std::vector<std::size_t> arrangedIndexOfContent(objects_.size(), objects_.size());
    for (std::size_t index = 0; index < arranged_.size(); ++index) arrangedIndexOfContent[arranged_[index]] = index;
    const bool hadSelection = !selection_.empty();
    selection_.clear();
    for (std::size_t contentIndex : selectedContent)
      if (arrangedIndexOfContent[contentIndex] < objects_.size()) selection_.insert(arrangedIndexOfContent[contentIndex]);
    notify({Change::Kind::reset, 0, 0}, true);
    // Told even when the same rows stay selected: a reset empties the views' selections.
    if (hadSelection) selectionChanged();
  }

  bool passes(std::size_t contentIndex) const {
    if (rowFilter_) return (*rowFilter_)[contentIndex];
    return !filter_ || filter_(objects_[contentIndex]);
  }

  // The content indexes of the rows that pass the filter, in the order of the sort descriptors.
  std::vector<std::size_t> arrangedContentIndexes() const {
    std::vector<std::size_t> indexes;
    indexes.reserve(objects_.size());
    for (std::size_t index = 0; index < objects_.size(); ++index)
      if (passes(index)) indexes.push_back(index);
    if (sortDescriptors_.empty()) return indexes;
    // The texts of the text descriptors, by content index.
    std::vector<std::vector<std::string_view>> texts(sortDescriptors_.size());
    for (std::size_t d = 0; d < sortDescriptors_.size(); ++d) {
      if (!sortDescriptors_[d].text) continue;
      texts[d].resize(objects_.size());
      for (std::size_t index : indexes) texts[d][index] = sortDescriptors_[d].text(objects_[index]);
    }
    // Ties go by content index: the one order a stable sort of the content gives.
    const auto before = [this, &texts](std::size_t left, std::size_t right) {
      for (std::size_t d = 0; d < sortDescriptors_.size(); ++d) {
        const SortDescriptor& descriptor = sortDescriptors_[d];
        int order = 0;
        if (descriptor.text) order = texts[d][left].compare(texts[d][right]);
        else if (descriptor.compare) order = descriptor.compare(objects_[left], objects_[right]);
        if (order != 0) return descriptor.ascending ? order < 0 : order > 0;
      }
      return left < right;
    };
    // Rows added to arranged rows join at the end: the arranged part in order stays, the rest is
    // sorted and merged in.
    if (holdsTheSameRows(arranged_, indexes)) indexes = arranged_;
    const auto sortedEnd = std::is_sorted_until(indexes.begin(), indexes.end(), before);
    std::sort(sortedEnd, indexes.end(), before);
    std::inplace_merge(indexes.begin(), sortedEnd, indexes.end(), before);
    return indexes;
  }

  // Whether arranged holds the content indexes of rows, in any order.
  bool holdsTheSameRows(const std::vector<std::size_t>& arranged, const std::vector<std::size_t>& rows) const {
    if (arranged.size() != rows.size()) return false;
    std::vector<bool> held(objects_.size(), false);
    for (std::size_t index : arranged) {
      if (index >= held.size() || held[index]) return false;
      held[index] = true;
    }
    return std::all_of(rows.begin(), rows.end(), [&held](std::size_t index) { return held[index]; });
  }

  void notify(const Change& change, bool done) const {
    if (listener_) listener_(change, done);
  }
  void selectionChanged() const {
    if (selectionListener_) selectionListener_();
  }

  std::vector<T> objects_;
  std::vector<std::size_t> arranged_;  // the content index of each arranged row
  std::vector<SortDescriptor> sortDescriptors_;
  FilterPredicate filter_;
  std::optional<std::vector<bool>> rowFilter_;  // by content index
  IndexSet selection_;
  Listener listener_;
  SelectionListener selectionListener_;
};

}  // namespace tessivane
