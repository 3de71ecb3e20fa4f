// Which prefixes of a path are folders that makeDirs may have to create.
#include "folder_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "strconv.h"

using namespace win;

namespace {

TEST(FolderChain, LeavesOutEveryKindOfRoot) {
  using chain = std::vector<std::wstring>;
  const std::pair<std::wstring, chain> rows[] = {
      {L"C:\\a\\b", {L"C:\\a", L"C:\\a\\b"}},
      {L"C:/a/b/", {L"C:/a", L"C:/a/b"}},
      {L"C:\\a//\\b\\\\", {L"C:\\a", L"C:\\a//\\b"}},
      {L"C:\\", {}},
      {L"C:", {}},
      {L"C:a", {L"C:a"}},                            // relative to the drive's current folder
      {L"\u00e9:\\a", {L"\u00e9:", L"\u00e9:\\a"}},  // only an ASCII letter names a drive
      {L"\\a\\b", {L"\\a", L"\\a\\b"}},
      {L"a/b", {L"a", L"a/b"}},
      {L"\\\\host\\share\\a\\b", {L"\\\\host\\share\\a", L"\\\\host\\share\\a\\b"}},
      {L"//host/share/a", {L"//host/share/a"}},
      {L"\\\\host\\share\\", {}},
      {L"\\\\host\\share", {}},
      {L"\\\\?\\C:\\a", {L"\\\\?\\C:\\a"}},
      {L"\\\\?\\UNC\\host\\share\\a", {L"\\\\?\\UNC\\host\\share\\a"}},
      {L"\\\\?\\Volume{1}\\a", {L"\\\\?\\Volume{1}\\a"}},
      {L"", {}},
  };
  for (const auto& [path, want] : rows) EXPECT_EQ(folderChain(path), want) << narrow(path);
}

}  // namespace
