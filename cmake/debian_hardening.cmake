# Debian's hardening for the native programs, as its packages are built: the flags that
# dpkg-buildflags gives with every hardening feature on and not with them all off. With Debian 12
# that is -D_FORTIFY_SOURCE=2, -fstack-protector-strong, -Wformat -Werror=format-security and
# -Wl,-z,relro -Wl,-z,now; the rest of its flags (optimisation, debug information, file prefix
# maps) are the build type's business. Taking the difference also leaves out whatever DEB_*
# variables of the environment add to both.
find_program(QLM_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QLM_DPKG_BUILDFLAGS)
  message(WARNING "No dpkg-buildflags (package dpkg-dev): the programs are built without "
                  "Debian's hardening, and the Linux package check fails on them")
  return()
endif()

# qlm_buildflags(FEATURES FLAGS OUT): dpkg-buildflags' FLAGS (CPPFLAGS, CFLAGS, CXXFLAGS, LDFLAGS)
# with the hardening features FEATURES ("+all", "-all"), as a list.
function(qlm_buildflags features flags out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${features}
            ${QLM_DPKG_BUILDFLAGS} --get ${flags}
    OUTPUT_VARIABLE text
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(words UNIX_COMMAND "${text}")
  set(${out} ${words} PARENT_SCOPE)
endfunction()

# qlm_hardening_flags(FLAGS OUT): the hardening part of FLAGS, as a list.
function(qlm_hardening_flags flags out)
  qlm_buildflags(+all ${flags} with)
  qlm_buildflags(-all ${flags} without)
  if(without)
    list(REMOVE_ITEM with ${without})
  endif()
  set(${out} ${with} PARENT_SCOPE)
endfunction()

qlm_hardening_flags(CPPFLAGS QLM_HARDENING_CPPFLAGS)
qlm_hardening_flags(CFLAGS QLM_HARDENING_CFLAGS)
qlm_hardening_flags(CXXFLAGS QLM_HARDENING_CXXFLAGS)
qlm_hardening_flags(LDFLAGS QLM_HARDENING_LDFLAGS)
set(QLM_HARDENING_SHOWN ${QLM_HARDENING_CPPFLAGS} ${QLM_HARDENING_CXXFLAGS} ${QLM_HARDENING_LDFLAGS})
list(JOIN QLM_HARDENING_SHOWN " " QLM_HARDENING_SHOWN)
message(STATUS "Debian hardening: ${QLM_HARDENING_SHOWN}, position-independent executables")

foreach(flag IN LISTS QLM_HARDENING_CPPFLAGS QLM_HARDENING_CFLAGS)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS QLM_HARDENING_CPPFLAGS QLM_HARDENING_CXXFLAGS)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${QLM_HARDENING_LDFLAGS})

# Position-independent executables, whether or not the compiler makes them by default (Debian's
# does, so dpkg-buildflags adds nothing for them there).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
