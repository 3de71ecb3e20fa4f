// The owning handle wrapper: what it frees, when, and what counts as no handle.
#include "unique_handle.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::vector<int> closed;
void recordClose(int h) {
  closed.push_back(h);
}
// Like kernel handles: 0 and -1 both mean none.
using fakeHandle = uniqueHandle<int, recordClose, 0, -1>;

TEST(UniqueHandle, FreesEachHandleOnceAndNeverANoHandleValue) {
  closed.clear();
  {
    fakeHandle empty, zero(0), minusOne(-1);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(zero);
    EXPECT_FALSE(minusOne);
    EXPECT_EQ(minusOne.get(), 0);

    fakeHandle a(5);
    fakeHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 5);
    b = fakeHandle(6);  // frees 5
    *b.put() = 7;       // frees 6 before handing out the slot
    *b.put() = -1;      // frees 7; an out-parameter may be set to a no-handle value
    EXPECT_FALSE(b);
    EXPECT_EQ(b.get(), 0);

    fakeHandle c(8);
    EXPECT_EQ(c.release(), 8);  // not freed
    EXPECT_FALSE(c);
    fakeHandle d(9);
    d.reset();  // frees 9
    d.reset(10);
    d = std::move(d);  // no-op
  }                    // frees 10
  EXPECT_EQ(closed, (std::vector<int>{5, 6, 7, 9, 10}));
}

TEST(UniqueHandle, KernelHandleClosesAndHoldsInvalidAsNull) {
  kernelHandle invalid(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(invalid);
  EXPECT_EQ(invalid.get(), nullptr);

  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  kernelHandle event(raw);
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(raw, &flags));
  event.reset();
  EXPECT_FALSE(GetHandleInformation(raw, &flags));
}

TEST(UniqueHandle, WipeZeroesTheStringBeforeItIsFreed) {
  const wchar_t secret[] = L"hunter2";
  coTaskString s(static_cast<wchar_t*>(CoTaskMemAlloc(sizeof secret)));
  ASSERT_TRUE(s);
  std::wmemcpy(s.get(), secret, std::size(secret));
  EXPECT_STREQ(orEmpty(s), secret);
  wipe(s);
  const std::size_t n = std::size(secret) - 1;
  EXPECT_EQ(std::wstring(s.get(), n), std::wstring(n, L'\0'));

  coTaskString none;
  wipe(none);
  EXPECT_STREQ(orEmpty(none), L"");
}

}  // namespace
