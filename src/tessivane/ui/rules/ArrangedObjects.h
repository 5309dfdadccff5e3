// ArrangedObjects - the rows of a table as an array controller keeps them: the content in its
// order, the selection by arranged index, and every change announced to one listener before and
// after it happens, so that a table model can bracket it.
//
// The arranged objects are the content in content order: no sorting or filtering is applied here
// yet, so an arranged index is a content index. The selection follows its rows through inserts and
// removals. Not thread-safe: the owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessivane {

struct ArrangedObjectsChange {
  enum class Kind { reset, insert, remove, update };
  Kind kind = Kind::reset;
  std::size_t first = 0;  // arranged index of the first row changed (insert, remove, update)
  std::size_t count = 0;  // rows inserted, removed or updated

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

  void setListener(Listener listener) { listener_ = std::move(listener); }
  void setSelectionListener(SelectionListener listener) { selectionListener_ = std::move(listener); }

  const std::vector<T>& content() const { return objects_; }
  const std::vector<T>& arrangedObjects() const { return objects_; }
  std::size_t count() const { return objects_.size(); }
  bool isEmpty() const { return objects_.empty(); }
  // Requires index < count().
  const T& objectAtArrangedIndex(std::size_t index) const { return objects_.at(index); }

  // Replaces every row; the selection is emptied.
  void setContent(std::vector<T> objects) {
    const bool hadSelection = !selection_.empty();
    notify({Change::Kind::reset, 0, 0}, false);
    objects_ = std::move(objects);
    selection_.clear();
    notify({Change::Kind::reset, 0, 0}, true);
    if (hadSelection) selectionChanged();
  }

  // Appends objects at the end; answers the arranged index of the first one.
  std::size_t addObjects(std::vector<T> objects) {
    const std::size_t first = objects_.size();
    if (objects.empty()) return first;
    const Change change{Change::Kind::insert, first, objects.size()};
    notify(change, false);
    std::move(objects.begin(), objects.end(), std::back_inserter(objects_));
    notify(change, true);
    return first;
  }

  // Inserts object before the row at index (at the end for index count()).
  void insertObjectAtArrangedObjectIndex(T object, std::size_t index) {
    index = std::min(index, objects_.size());
    const Change change{Change::Kind::insert, index, 1};
    notify(change, false);
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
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
    if (index >= objects_.size()) return;
    const Change change{Change::Kind::update, index, 1};
    notify(change, false);
    objects_[index] = std::move(object);
    notify(change, true);
  }

  // Removes the rows at indexes, announced from the last to the first; indexes past the end are
  // passed over.
  void removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes) {
    IndexSet remaining = selection_;
    bool removedAny = false;
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
      if (*index >= objects_.size()) continue;
      const Change change{Change::Kind::remove, *index, 1};
      notify(change, false);
      objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(*index));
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
      index = *index >= objects_.size() ? indexes.erase(index) : std::next(index);
    }
    if (indexes == selection_) return false;
    selection_ = std::move(indexes);
    selectionChanged();
    return true;
  }

private:
  void notify(const Change& change, bool done) const {
    if (listener_) listener_(change, done);
  }
  void selectionChanged() const {
    if (selectionListener_) selectionListener_();
  }

  std::vector<T> objects_;
  IndexSet selection_;
  Listener listener_;
  SelectionListener selectionListener_;
};

}  // namespace tessivane
