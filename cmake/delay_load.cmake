# qlm_delay_load(<target> <file.def>...): links <target> to the DLLs that the .def files name so
# that each is loaded on the first call of one of its functions, not while the process starts.
# The import libraries come from the .def files through dlltool; the loading is MinGW's
# __delayLoadHelper2, asking the hook __pfnDliNotifyHook2, which <target> must define
# (src/windows/delay_load.cpp), for the module.
function(qlm_delay_load target)
  set(libs)
  foreach(def ${ARGN})
    get_filename_component(name ${def} NAME_WE)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}_delay.a)
    add_custom_command(
      OUTPUT ${lib}
      COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
      DEPENDS ${def}
      COMMENT "Delay-load import library for ${name}"
      VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target}_delay_load DEPENDS ${libs})
  add_dependencies(${target} ${target}_delay_load)
  target_link_libraries(${target} PUBLIC ${libs})
  # Undefined from the start of each link, the hook is taken from <target> before the runtime
  # library's empty one is met.
  target_link_options(${target} PUBLIC "LINKER:--undefined=__pfnDliNotifyHook2")
endfunction()
