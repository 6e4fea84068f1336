// The list value and the process message: plain data that does not need a
// runtime. Reads that are out of range or of another type give zero values.
#include <vector>

#include "backend/cef_data.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace {

// Holds typed items in a list that grows on demand, and pairs such a list with a name to form a
// process message. Setters build an item and hand it to Set, and typed getters go through Find, so
// the checks for range, type and write access sit in a few places. Copies reach down into nested
// lists, which lets ReadOnlyCopy freeze a message apart from its sender's data. Nothing here
// locks, so a list shared between threads needs outside synchronization.
class ListValueImpl : public CefListValue {
 public:
  // A list grows item by item only this far: a stray index must not ask for
  // gigabytes (and throw out of a callback).
  static constexpr size_t kMaxSize = 1 << 20;

  // The type says which one field counts; the others keep their defaults. A fresh item is null,
  // which is what fills gaps when a list grows.
  struct Item {
    CefValueType type = VTYPE_NULL;
    bool b = false;
    int i = 0;
    double d = 0.0;
    CefString s;
    CefRefPtr<CefListValue> list;
  };

  void set_read_only() { read_only_ = true; }
  const std::vector<Item>& items() const { return items_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return read_only_; }
  // Compares identity, that is the same object; IsEqual compares contents.
  bool IsSame(CefRefPtr<CefListValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefListValue> that) override;
  CefRefPtr<CefListValue> Copy() override { return CopyImpl(false); }

  CefRefPtr<ListValueImpl> CopyImpl(bool read_only) {
    CefRefPtr<ListValueImpl> copy = new ListValueImpl();
    // This copy still shares the nested lists by reference; the loop then replaces each with a
    // copy of its own, so that a change in one tree does not show in the other.
    copy->items_ = items_;
    for (Item& item : copy->items_) {
      if (item.type == VTYPE_LIST && item.list) {
        auto* inner = static_cast<ListValueImpl*>(item.list.get());
        item.list = inner->CopyImpl(read_only).get();
      }
    }
    // The flag comes from the caller, not from the source, so Copy on a read-only list gives a
    // writable one.
    copy->read_only_ = read_only;
    return copy;
  }

  // Shrinking drops the items at the end and growing adds null ones. A size of exactly kMaxSize,
  // 1048576, is still accepted.
  bool SetSize(size_t size) override {
    if (read_only_ || size > kMaxSize)
      return false;
    items_.resize(size);
    return true;
  }
  size_t GetSize() override { return items_.size(); }
  bool Clear() override {
    if (read_only_)
      return false;
    items_.clear();
    return true;
  }
  bool Remove(size_t index) override {
    if (read_only_ || index >= items_.size())
      return false;
    // Later items move down by one index; SetNull empties a place without moving anything.
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }
  CefValueType GetType(size_t index) override {
    // An index past the end gives VTYPE_INVALID, while an existing empty item gives VTYPE_NULL.
    return index < items_.size() ? items_[index].type : VTYPE_INVALID;
  }

  bool GetBool(size_t index) override {
    const Item* item = Find(index, VTYPE_BOOL);
    return item ? item->b : false;
  }
  int GetInt(size_t index) override {
    const Item* item = Find(index, VTYPE_INT);
    return item ? item->i : 0;
  }
  double GetDouble(size_t index) override {
    if (const Item* item = Find(index, VTYPE_DOUBLE))
      return item->d;
    // An int reads as a double, as the runtime's lists convert.
    const Item* item = Find(index, VTYPE_INT);
    // A stored 3 reads as 3.0. The reverse does not hold: GetInt on a double item gives 0.
    return item ? item->i : 0.0;
  }
  CefString GetString(size_t index) override {
    const Item* item = Find(index, VTYPE_STRING);
    return item ? item->s : CefString();
  }
  CefRefPtr<CefListValue> GetList(size_t index) override {
    const Item* item = Find(index, VTYPE_LIST);
    // Hands out the stored list itself, not a copy, so a change made through it shows in this
    // list.
    return item ? item->list : nullptr;
  }

  bool SetNull(size_t index) override { return Set(index, Item()); }
  bool SetBool(size_t index, bool value) override {
    Item item;
    item.type = VTYPE_BOOL;
    item.b = value;
    return Set(index, item);
  }
  bool SetInt(size_t index, int value) override {
    Item item;
    item.type = VTYPE_INT;
    item.i = value;
    return Set(index, item);
  }
  bool SetDouble(size_t index, double value) override {
    Item item;
    item.type = VTYPE_DOUBLE;
    item.d = value;
    return Set(index, item);
  }
  bool SetString(size_t index, const CefString& value) override {
    Item item;
    item.type = VTYPE_STRING;
    item.s = value;
    return Set(index, item);
  }
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override {
    // Refusing null means that an item set as a list has a list behind it.
    if (!value)
      return false;
    Item item;
    item.type = VTYPE_LIST;
    item.list = value;
    return Set(index, item);
  }

 private:
  // The result points into items_, so it must be used before the list next changes.
  const Item* Find(size_t index, CefValueType type) const {
    if (index >= items_.size() || items_[index].type != type)
      return nullptr;
    return &items_[index];
  }
  bool Set(size_t index, const Item& item) {
    if (read_only_ || index >= kMaxSize)
      return false;
    // Writing index 4 in a list of two items grows it to five, with items 2 and 3 null.
    if (index >= items_.size())
      items_.resize(index + 1);
    items_[index] = item;
    return true;
  }

  std::vector<Item> items_;
  bool read_only_ = false;
  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// Equal means the same size and, place by place, the same type and value. An int 1 and a double
// 1.0 differ, although GetDouble reads both alike.
bool ListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  if (!that || that->GetSize() != items_.size())
    return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (that->GetType(i) != item.type)
      return false;
    switch (item.type) {
      case VTYPE_BOOL:
        if (that->GetBool(i) != item.b)
          return false;
        break;
      case VTYPE_INT:
        if (that->GetInt(i) != item.i)
          return false;
        break;
      case VTYPE_DOUBLE:
        if (that->GetDouble(i) != item.d)
          return false;
        break;
      case VTYPE_STRING:
        if (that->GetString(i) != item.s)
          return false;
        break;
      case VTYPE_LIST:
        // Nested lists are compared by contents, through the same method.
        if (!item.list || !item.list->IsEqual(that->GetList(i)))
          return false;
        break;
      // Null items carry no value, so matching types are enough.
      default:
        break;
    }
  }
  return true;
}

// Joins a name, fixed at construction, to an argument list. The list must not be null, since it is
// used unchecked, and its read-only flag also serves as the message's own.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name, CefRefPtr<ListValueImpl> arguments)
      : name_(name), arguments_(arguments) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return arguments_->IsReadOnly(); }
  CefRefPtr<CefProcessMessage> Copy() override {
    // The copy is writable even when this message is read-only.
    return new ProcessMessageImpl(name_, arguments_->CopyImpl(false));
  }
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return arguments_.get(); }

  CefRefPtr<ListValueImpl> arguments() const { return arguments_; }

 private:
  const CefString name_;
  CefRefPtr<ListValueImpl> arguments_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace

// static
CefRefPtr<CefListValue> CefListValue::Create() {
  return new ListValueImpl();
}

// static
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new ProcessMessageImpl(name, new ListValueImpl());
}

namespace cef_backend {

CefRefPtr<CefProcessMessage> ReadOnlyCopy(CefRefPtr<CefProcessMessage> message) {
  // Only a null message gives null; one without an argument list yields a copy with an empty list.
  if (!message)
    return nullptr;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  CefRefPtr<ListValueImpl> copy = new ListValueImpl();
  // Messages made by this layer copy deeply; any other list is copied item by item.
  if (auto* impl = dynamic_cast<ListValueImpl*>(arguments.get())) {
    // Passing true freezes the nested lists as well, which set_read_only below does not do, as it
    // marks the outer list alone.
    copy = impl->CopyImpl(true);
  } else if (arguments) {
    for (size_t i = 0; i < arguments->GetSize(); ++i) {
      switch (arguments->GetType(i)) {
        case VTYPE_BOOL:
          copy->SetBool(i, arguments->GetBool(i));
          break;
        case VTYPE_INT:
          copy->SetInt(i, arguments->GetInt(i));
          break;
        case VTYPE_DOUBLE:
          copy->SetDouble(i, arguments->GetDouble(i));
          break;
        case VTYPE_STRING:
          copy->SetString(i, arguments->GetString(i));
          break;
        default:
          // Types without a case, nested lists among them, become null, so the items after them
          // keep their index and the length stays the same.
          copy->SetNull(i);
          break;
      }
    }
  }
  // Has to follow the loop, because Set refuses to write to a read-only list.
  copy->set_read_only();
  return new ProcessMessageImpl(message->GetName(), copy);
}

}  // namespace cef_backend
