// Every Win32 function that older systems may lack, looked up by name at run time from the
// system folder. A null pointer means the system does not have it.
#pragma once

#include <windows.h>

struct IPropertyStore;

namespace dyn {

using GetDpiForSystemFn = UINT(WINAPI*)();
using SetCurrentProcessExplicitAppUserModelIDFn = HRESULT(WINAPI*)(PCWSTR);
using SHGetPropertyStoreForWindowFn = HRESULT(WINAPI*)(HWND, REFIID, void**);

GetDpiForSystemFn GetDpiForSystem();                                   // user32
SetCurrentProcessExplicitAppUserModelIDFn SetCurrentProcessExplicitAppUserModelID();  // shell32
SHGetPropertyStoreForWindowFn SHGetPropertyStoreForWindow();           // shell32

}  // namespace dyn
