// The player's environment: the launcher's own with variables set, in the order Windows expects.
#include "child_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strconv.h"

namespace {

using namespace win;
using namespace std::string_literals;

// The block's entries, for readable failures; the block must end with an empty entry.
std::vector<std::string> entries(const std::wstring& block) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < block.size() && block[i] != L'\0') {
    size_t end = block.find(L'\0', i);
    out.push_back(narrow(block.substr(i, end - i)));
    i = end + 1;
  }
  EXPECT_EQ(i + 1, block.size()) << "the block must end with one more NUL";
  return out;
}

TEST(ChildEnvironment, SetVariablesReplaceAnyCaseAndAllAreSortedWithoutCase) {
  struct row {
    std::vector<std::wstring> vars;
    std::vector<std::string> want;
  } rows[] = {
      {{}, {"NO_COLOR=1"}},
      {{L"Path=C:\\Windows", L"b=2", L"=C:=C:\\Games", L"no_color=", L"A=x=y"},
       {"=C:=C:\\Games", "A=x=y", "b=2", "NO_COLOR=1", "Path=C:\\Windows"}},
      // Without case, '_' sorts after every letter; a longer name after its prefix.
      {{L"NO_COLOR_X=2", L"noz=3", L"NO_COLOR=0", L"NOA=4"},
       {"NOA=4", "noz=3", "NO_COLOR=1", "NO_COLOR_X=2"}},
  };
  for (const row& r : rows) {
    std::wstring block = environmentBlock(r.vars, {{L"NO_COLOR", L"1"}});
    EXPECT_EQ(entries(block), r.want);
  }
}

}  // namespace
