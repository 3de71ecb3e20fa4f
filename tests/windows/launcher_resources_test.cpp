// The resources linked into Quellmar.exe: version, icon group 1 and the manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "strconv.h"
#include "wine_path.h"

using namespace win;

namespace {

// Checks what is linked into the executable without running it. The version test reads through the
// version API by path, while the icon and manifest tests map the file with module and copy raw
// bytes out with resource. Those two assert the handle first, because a failed load leaves it
// null.
std::wstring exePath() {
  return winePath(QLM_EXE_PATH);
}

struct module {
  HMODULE h = LoadLibraryExW(exePath().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~module() {
    if (h) FreeLibrary(h);
  }
};

// A missing resource gives an empty string, which the check for a second manifest relies on. The
// bytes are copied, so the result stays valid after the module is freed.
std::string resource(HMODULE m, LPCWSTR type, int id) {
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(id), type);
  if (!r) return {};
  auto* p = static_cast<const char*>(LockResource(LoadResource(m, r)));
  return std::string(p, SizeofResource(m, r));
}

}  // namespace

TEST(LauncherResources, VersionNumbersAndStrings) {
  std::wstring path = exePath();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  // VerQueryValueW hands back pointers into this buffer, so it must outlive fixed and each value
  // read below.
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  // Each half holds two 16-bit numbers: 0x00010000 is 1 and 0, so with a zero low half the version
  // is 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {
      {L"CompanyName", L"Quellmar"},          {L"FileDescription", L"Quellmar"},
      {L"ProductName", L"Quellmar"},          {L"InternalName", L"Quellmar"},
      {L"OriginalFilename", L"Quellmar.exe"}, {L"FileVersion", L"1.0.0"},
      {L"ProductVersion", L"1.0.0"},
  };
  for (auto& s : strings) {
    wchar_t* value = nullptr;
    // The block is named by language 0409 (US English) and code page 04B0 (1200, Unicode); strings
    // stored under another pair are not found.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.name;
    ASSERT_TRUE(VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &len))
        << narrow(s.name);
    EXPECT_EQ(std::wstring(value), s.value) << narrow(s.name);
  }
}

TEST(LauncherResources, IconGroupOneHoldsTenPngImagesLargestFirst) {
  module m;
  ASSERT_TRUE(m.h);
  std::string group = resource(m.h, RT_GROUP_ICON, 1);
  ASSERT_GE(group.size(), 6u);
  // Reads a little-endian 16-bit value: bytes 0A 00 give 10. The casts keep bytes above 7F from
  // being sign-extended.
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(group[at]) |
                                 static_cast<unsigned char>(group[at + 1]) << 8);
  };
  EXPECT_EQ(word(2), 1u);  // icons, not cursors
  ASSERT_EQ(word(4), 10u);
  // A 6-byte header and ten 14-byte entries make 146 bytes, which keeps every read in the loop in
  // range.
  ASSERT_EQ(group.size(), 6u + 10u * 14u);
  const int sizes[] = {256, 128, 96, 64, 48, 40, 32, 24, 20, 16};
  for (int i = 0; i < 10; ++i) {
    std::size_t e = 6 + 14 * i;
    int px = static_cast<unsigned char>(group[e]);
    // The width is a single byte, so 256 is stored as 0.
    EXPECT_EQ(px == 0 ? 256 : px, sizes[i]) << i;
    EXPECT_EQ(word(e + 6), 32u) << i;  // bits per pixel
    int id = static_cast<int>(word(e + 12));
    EXPECT_EQ(id, i + 1);
    std::string image = resource(m.h, RT_ICON, id);
    // If the image is missing, substr on the empty string gives an empty string, so this fails
    // without throwing.
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << i;
  }
  // The window class takes its icon from here: the system can make one of it.
  EXPECT_TRUE(LoadImageW(m.h, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
}

TEST(LauncherResources, ManifestAsksForWhatTheLauncherNeeds) {
  module m;
  ASSERT_TRUE(m.h);
  std::string manifest = resource(m.h, RT_MANIFEST, 1);
  // Parts are matched as exact text, so even a changed attribute order or spacing in the manifest
  // fails here.
  for (
      const char* part : {
          R"(level="asInvoker" uiAccess="false")",
          R"(>permonitorv2,system</dpiAwareness>)",
          R"(>true</dpiAware>)",
          R"(>true</longPathAware>)",
          R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*")",
          R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
          R"(<description>Quellmar</description>)",
          R"(<assemblyIdentity type="win32" name="Quellmar.Launcher" version="1.0.0.0" processorArchitecture="*"/>)",
      })
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  // One manifest only: a second one from the toolchain would leave the choice to the loader.
  EXPECT_EQ(resource(m.h, RT_MANIFEST, 2), "");
}
