#include "gobject_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Counts the references to an object without taking one.
guint refs(GObject* o) {
  return g_atomic_int_get(&o->ref_count);
}

// Set when the object is finalized.
void markGone(gpointer gone, GObject*) {
  *static_cast<bool*>(gone) = true;
}

TEST(GobjectPtr, DropsItsReferenceOnceOnly) {
  bool gone = false;
  auto* raw = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_weak_ref(raw, markGone, &gone);
  {
    lnx::gobjectPtr<GObject> owner(raw);
    // A second owner takes a reference of its own.
    lnx::gobjectPtr<GObject> second = lnx::newRef(raw);
    EXPECT_EQ(refs(raw), 2u);
    // Moving hands the reference over.
    lnx::gobjectPtr<GObject> moved(std::move(second));
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(refs(raw), 2u);
    moved.reset();
    EXPECT_EQ(refs(raw), 1u);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(lnx::newRef<GObject>(nullptr), nullptr);
}

TEST(GobjectPtr, ReleaseKeepsTheReference) {
  bool gone = false;
  auto* raw = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_weak_ref(raw, markGone, &gone);
  lnx::gobjectPtr<GObject> owner(raw);
  GObject* given = owner.release();
  owner.reset();
  EXPECT_FALSE(gone);
  g_object_unref(given);
  EXPECT_TRUE(gone);
}

}  // namespace
