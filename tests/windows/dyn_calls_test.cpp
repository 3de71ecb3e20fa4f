// Functions looked up at run time: the names and modules are right, and a missing export or
// module gives null rather than a bad pointer.
#include "dyn_calls.h"

#include <gtest/gtest.h>

namespace {

TEST(DynCalls, EveryListedFunctionIsFoundOnThisSystem) {
  // Windows 10 from version 1607 and the Wine the tests run under have all of them; null here
  // means a wrong name or module in the list.
  EXPECT_NE(dyn::GetDpiForSystem(), nullptr);
  EXPECT_NE(dyn::GetDpiForWindow(), nullptr);
  EXPECT_NE(dyn::AdjustWindowRectExForDpi(), nullptr);
}

TEST(DynCalls, ExportOfGivesTheCallableExportOrNull) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  auto pid = dyn::exportOf<decltype(&::GetCurrentProcessId)>(kernel, "GetCurrentProcessId");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid(), GetCurrentProcessId());
  EXPECT_EQ(dyn::exportOf<decltype(&::GetCurrentProcessId)>(kernel, "NoSuchExport"), nullptr);
  EXPECT_EQ(dyn::exportOf<decltype(&::GetCurrentProcessId)>(nullptr, "GetCurrentProcessId"),
            nullptr);
}

}  // namespace
