# Microsoft's WebView2 SDK for the Windows build: the NuGet package named in
# cmake/webview2-sdk/webview2-sdk.csproj, restored with `dotnet restore` into the build folder the
# first time the build is configured. It gives
#   webview2_sdk                the target that adds WebView2.h to the include path
#   QLM_WEBVIEW2_SDK_VERSION    the package version
#   QLM_WEBVIEW2_LOADER         the x64 WebView2Loader.dll, shipped beside Quellmar.exe
#   QLM_WEBVIEW2_LICENSE        the licence the loader is redistributed under
set(project_file ${CMAKE_SOURCE_DIR}/cmake/webview2-sdk/webview2-sdk.csproj)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${project_file})
file(STRINGS ${project_file} package_line REGEX "Include=\"Microsoft.Web.WebView2\"")
if(NOT package_line MATCHES "Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "${project_file}: no pinned version of Microsoft.Web.WebView2")
endif()
set(QLM_WEBVIEW2_SDK_VERSION ${CMAKE_MATCH_1})

set(restore_dir ${CMAKE_BINARY_DIR}/webview2-sdk)
set(sdk_dir ${restore_dir}/packages/microsoft.web.webview2/${QLM_WEBVIEW2_SDK_VERSION})
if(NOT EXISTS ${sdk_dir}/build/native/include/WebView2.h)
  find_program(QLM_DOTNET dotnet)
  if(NOT QLM_DOTNET)
    message(FATAL_ERROR "The Windows build needs the .NET SDK (dotnet) to restore the WebView2 "
                        "SDK from NuGet; see the README.")
  endif()
  # The project is copied, so the restore's own files stay in the build folder.
  configure_file(${project_file} ${restore_dir}/webview2-sdk.csproj COPYONLY)
  message(STATUS "Restoring Microsoft.Web.WebView2 ${QLM_WEBVIEW2_SDK_VERSION}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_NOLOGO=1 DOTNET_CLI_TELEMETRY_OPTOUT=1
            DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
            ${QLM_DOTNET} restore ${restore_dir}/webview2-sdk.csproj --packages ${restore_dir}/packages
    RESULT_VARIABLE restore_result
    OUTPUT_VARIABLE restore_output
    ERROR_VARIABLE restore_output)
  if(restore_result OR NOT EXISTS ${sdk_dir}/build/native/include/WebView2.h)
    message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 ${QLM_WEBVIEW2_SDK_VERSION} failed:\n"
                        "${restore_output}")
  endif()
endif()

add_library(webview2_sdk INTERFACE)
# SYSTEM: the header's MSVC pragmas are not ours to warn about.
target_include_directories(webview2_sdk SYSTEM INTERFACE
  ${sdk_dir}/build/native/include ${CMAKE_SOURCE_DIR}/src/windows/mingw)
set(QLM_WEBVIEW2_LOADER ${sdk_dir}/build/native/x64/WebView2Loader.dll)
set(QLM_WEBVIEW2_LICENSE ${sdk_dir}/LICENSE.txt)
