// An owned reference to a GObject (pictures, loaders), dropped with g_object_unref when its owner
// goes.
#pragma once

#include <glib-object.h>

#include <memory>

namespace lnx {

struct gobjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Takes over one reference the caller holds; `newRef` takes a new one.
template <typename T>
using gobjectPtr = std::unique_ptr<T, gobjectUnref>;

// A reference of its own to `object`, which the caller keeps its reference to; empty for null.
template <typename T>
gobjectPtr<T> newRef(T* object) {
  return gobjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace lnx
