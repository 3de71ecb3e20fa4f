#include "taskbar_identity.h"

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shellapi.h>

#include <string>

#include "com_ptr.h"
#include "product.h"
#include "strconv.h"

namespace win {

namespace {

// The shell's AppUserModel property set and the store's interface, from their public
// documentation (declared here so no SDK key header is needed).
constexpr GUID appUserModelSet = {
    0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
constexpr IID propertyStoreIID = {
    0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};

constexpr PROPERTYKEY appIdKey{appUserModelSet, 5};            // System.AppUserModel.ID
constexpr PROPERTYKEY relaunchCommandKey{appUserModelSet, 2};  // ...RelaunchCommand
constexpr PROPERTYKEY relaunchNameKey{appUserModelSet, 4};     // ...RelaunchDisplayNameResource
constexpr PROPERTYKEY relaunchIconKey{appUserModelSet, 3};     // ...RelaunchIconResource

std::optional<std::wstring> wideText(const std::string& text) {
  // A zero inside would cut the zero-terminated value short.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return widen(text);
}

}  // namespace

std::vector<appIdProperty> appIdProperties(const std::string& exePath) {
  return {{appIdKey, wideText(QLM_TASKBAR_ID)},
          {relaunchCommandKey, wideText("\"" + exePath + "\"")},
          {relaunchNameKey, wideText(QLM_PRODUCT_NAME)},
          {relaunchIconKey, wideText(exePath + ",0")}};
}

void writeAppID(IPropertyStore* store, const std::string& exePath) {
  for (appIdProperty& p : appIdProperties(exePath)) {
    if (!p.value) continue;
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = p.value->data();
    store->SetValue(p.key, value);  // the store keeps its own copy
  }
  store->Commit();
}

void setWindowAppID(HWND w, const std::string& exePath) {
  comPtr<IPropertyStore> store;
  if (SHGetPropertyStoreForWindow(w, propertyStoreIID, reinterpret_cast<void**>(store.put())) !=
          S_OK ||
      !store)
    return;
  writeAppID(store.get(), exePath);
}

}  // namespace win
