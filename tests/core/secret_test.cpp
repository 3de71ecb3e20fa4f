#include "secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "freed_memory.h"

namespace {

// Long enough to live on the heap, never inside a string object's own small buffer.
const std::string kSecret = "Tk7-owned-secret-9b1e55c0a2d84f6e-staple";

TEST(Secret, WipeZeroesTheWholeBuffer) {
  std::string spare(300, 'p');
  spare.resize(10);  // capacity far beyond the size: the old bytes are still in the buffer
  for (std::string s : {std::string("short"), kSecret, spare}) {
    const char* data = s.data();
    const std::size_t capacity = s.capacity();
    secret::wipe(s);
    EXPECT_TRUE(s.empty());
    ASSERT_EQ(s.data(), data) << "wiped in place, not moved to a new buffer";
    EXPECT_EQ(s.capacity(), capacity);
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(data[i], '\0') << "byte " << i;
  }
}

// Every way a text lets go of its buffer: destruction, assignment over it, clear, and being
// moved from, for a text made from a moved string, a copied string and a copy() of a text.
TEST(Secret, TextLeavesNoFreedCopy) {
  freedMemory::watch(kSecret);
  {
    std::string taken = kSecret;
    secret::text a(std::move(taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(a, kSecret);

    secret::text b(std::move(a));  // the buffer moves along, nothing is freed
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.str(), kSecret);

    secret::text c = b.copy();
    c = secret::text("another value, also long enough for the heap");  // the old one is freed
    EXPECT_EQ(c.view(), "another value, also long enough for the heap");

    secret::text d{std::string_view(kSecret)};
    d.clear();
    EXPECT_TRUE(d.empty());

    secret::text e = b.copy();
    secret::text f{std::string_view(kSecret)};
    e = std::move(f);  // e's own buffer is freed; f's moves into it
    EXPECT_EQ(e.size(), kSecret.size());
  }  // b and e are destroyed here
  EXPECT_EQ(freedMemory::stop(), 0);
}

TEST(Secret, ShortTextsLeaveNothingInTheObjectsTheyLeave) {
  // A short string lives inside the object itself: moving copies its bytes, which must not stay.
  std::string shortOne = "pw-1234";
  secret::text a(std::move(shortOne));
  EXPECT_EQ(std::string(shortOne.data(), 7), std::string(7, '\0'));
  secret::text b(std::move(a));
  EXPECT_EQ(std::string(a.str().data(), 7), std::string(7, '\0'));
  EXPECT_EQ(b, "pw-1234");
}

}  // namespace
