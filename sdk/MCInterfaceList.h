// QueryInterface from a list: host objects and module components alike name
// the interfaces they answer in one list instead of writing the tests out.
#pragma once

#include "MCCore.h"

namespace mcsdk {

// An entry of an interface list that answers the class `C`'s own class ID
// with the object itself: how a module reaches its own object behind an
// interface pointer the host hands it.
template <class C>
struct OwnClass {};

namespace detail {
template <class Entry>
struct ListEntry {
  using Part = Entry;
  static constexpr const MCGUID& id() { return Entry::kIID; }
};
template <class C>
struct ListEntry<OwnClass<C>> {
  using Part = C;
  static constexpr const MCGUID& id() { return C::kClassID; }
};
}  // namespace detail

// The part of `self` that answers `iid` among `Entries` (interfaces, or
// OwnClass entries), tested in list order; null when none does.
template <class Self, class... Entries>
void* interfaceFromList(Self* self, const MCGUID& iid) {
  void* found = nullptr;
  ((found == nullptr && sameGUID(iid, detail::ListEntry<Entries>::id())
        ? (found = static_cast<typename detail::ListEntry<Entries>::Part*>(self), 0)
        : 0),
   ...);
  return found;
}

}  // namespace mcsdk
