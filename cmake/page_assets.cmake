# The launcher page and its seven pictures as constant data of qlm_core: at build time this file,
# run as a script, writes them into one generated source as byte arrays.

set(QLM_PAGE_ASSETS
  page.html pictures/bg.jpg pictures/logo.jpg pictures/play.png pictures/choi.png
  pictures/shine.png pictures/flower.png pictures/paper.png)
set(QLM_PAGE_SYMBOLS pageText bg logo play choi shine flower paper)

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DASSET_DIR=<assets folder> -DOUT=<generated .cpp> -P page_assets.cmake
  set(body "")
  foreach(file sym IN ZIP_LISTS QLM_PAGE_ASSETS QLM_PAGE_SYMBOLS)
    file(READ "${ASSET_DIR}/${file}" hex HEX)
    string(LENGTH "${hex}" len)
    math(EXPR size "${len} / 2")
    if(size EQUAL 0)
      message(FATAL_ERROR "${ASSET_DIR}/${file} is empty")
    endif()
    # 24 bytes a line.
    string(REPEAT "." 48 line)
    string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(APPEND body
      "// ${file}\nconst unsigned char ${sym}Bytes[${size}] = {\n${hex}\n};\n"
      "}  // namespace\nextern const blob ${sym} = {${sym}Bytes, ${size}};\nnamespace {\n\n")
  endforeach()
  string(CONCAT text "// Generated from assets/ by cmake/page_assets.cmake. Do not edit.\n#include <cstddef>\n\n"
    "namespace pageassets {\nstruct blob {\n  const unsigned char* data;\n  std::size_t size;\n};\n"
    "namespace {\n\n${body}}  // namespace\n}  // namespace pageassets\n")
  file(WRITE "${OUT}.tmp" "${text}")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(QLM_PAGE_ASSET_DIR ${CMAKE_SOURCE_DIR}/assets)
set(QLM_PAGE_GENERATED ${CMAKE_BINARY_DIR}/generated/page_assets.cpp)
list(TRANSFORM QLM_PAGE_ASSETS PREPEND ${QLM_PAGE_ASSET_DIR}/ OUTPUT_VARIABLE QLM_PAGE_ASSET_FILES)
add_custom_command(
  OUTPUT ${QLM_PAGE_GENERATED}
  COMMAND ${CMAKE_COMMAND} -DASSET_DIR=${QLM_PAGE_ASSET_DIR} -DOUT=${QLM_PAGE_GENERATED}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${QLM_PAGE_ASSET_FILES} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the launcher page and its pictures"
  VERBATIM)
target_sources(qlm_core PRIVATE ${QLM_PAGE_GENERATED})

# The page tests compare the finished page with the files themselves.
if(TARGET core_tests)
  target_compile_definitions(core_tests PRIVATE QLM_ASSET_DIR="${QLM_PAGE_ASSET_DIR}")
endif()
