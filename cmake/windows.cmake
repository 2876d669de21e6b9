# The Windows x64 build of the host core (cmake/mingw-w64-x86_64.cmake): the command
# vocabulary, the bridge core and the host's portable parts over the Windows backend of the
# platform layer, with the host unit tests that run on it under Wine. The GTK shell and the
# tray are not part of it; a Windows window layer would implement the command vocabulary
# (src/command) over the bridge core (src/bridge).
#
# Only header-only libraries come from the build machine (Asio, nlohmann-json), through a
# folder of their own so that no other system header leaks in. GoogleTest is built from
# Debian's source tree. Brotli and simdjson have no Windows build here: the asset tables are
# embedded stored, and the strict JSON reader decides every text by itself.

add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# Asio and GoogleTest objects outgrow the default section count of PE objects.
add_compile_options(-Wa,-mbig-obj)

set(HEADER_ONLY_INCLUDE ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${HEADER_ONLY_INCLUDE})
foreach(entry asio.hpp asio nlohmann)
  if(NOT EXISTS ${HEADER_ONLY_INCLUDE}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${HEADER_ONLY_INCLUDE}/${entry} SYMBOLIC)
  endif()
endforeach()
find_package(Threads REQUIRED)

include(cmake/host_sources.cmake)

file(GLOB COMMAND_SOURCES CONFIGURE_DEPENDS src/command/*.cpp)
add_library(corvane_command STATIC ${COMMAND_SOURCES})
target_include_directories(corvane_command PUBLIC src)
target_include_directories(corvane_command SYSTEM PUBLIC ${HEADER_ONLY_INCLUDE})
target_link_libraries(corvane_command PUBLIC Threads::Threads)

# The embedded front end and icons, stored: the build machine's embed tool (built by the
# Linux build, CORVANE_EMBED_ASSETS) writes their tables.
set(CORVANE_EMBED_ASSETS "" CACHE FILEPATH "the build machine's embed_assets program")
if(NOT CORVANE_EMBED_ASSETS)
  message(FATAL_ERROR "CORVANE_EMBED_ASSETS must name the build machine's embed_assets (scripts/test-windows)")
endif()
function(embed_stored name folder function)
  set(out ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CORVANE_EMBED_ASSETS} ${folder} ${out} ${function} stored
    DEPENDS ${CORVANE_EMBED_ASSETS} ${inputs}
    COMMENT "Embedding ${folder}")
  add_library(${name} STATIC ${out})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()
embed_stored(corvane_web_assets ${CMAKE_SOURCE_DIR}/web/dist product_assets)
embed_stored(corvane_icons ${CMAKE_SOURCE_DIR}/config/icons icon_assets)

add_library(corvane_host STATIC ${HOST_SOURCES} ${HOST_PLATFORM_SOURCES} ${FAST_JSON_ABSENT} ${ASSET_STORED_DECODER})
target_include_directories(corvane_host PUBLIC src)
target_compile_definitions(corvane_host PUBLIC ${HOST_PLATFORM_DEFINITION})
# Asio starts Winsock on Windows, whatever it drives.
target_link_libraries(corvane_host PUBLIC corvane_command corvane_icons shell32 ole32 bcrypt ws2_32 mswsock)

# The bridge core, without a fast call reader: nlohmann's parser reads every call.
file(GLOB BRIDGE_SOURCES CONFIGURE_DEPENDS src/bridge/*.cpp)
add_library(corvane_bridge STATIC ${BRIDGE_SOURCES} src/bridge/fast_reader/none.cpp)
target_link_libraries(corvane_bridge PUBLIC corvane_command corvane_host)

# --- Tests: the shared tables that the Windows build runs, and the Windows backend's own.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The same tables as the Linux build, by one rule: tests/unit/posix holds the POSIX backend's
# tests and the tables whose engines are shell scripts or the Node-based fake engine, which
# Windows cannot run (tests/unit/windows/engine_tools_test.cpp drives the same commands
# with the tests' own child program instead); tests/unit/shell tests the GTK window layer.
file(GLOB_RECURSE WINDOWS_UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
list(FILTER WINDOWS_UNIT_TEST_SOURCES EXCLUDE REGEX "/tests/unit/(posix|shell|windows)/")
list(REMOVE_ITEM WINDOWS_UNIT_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/support/asset_encoding_brotli.cpp)
list(APPEND WINDOWS_UNIT_TEST_SOURCES tests/unit/windows/asset_encoding_stored.cpp)
file(GLOB WINDOWS_ONLY_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/windows/*_test.cpp)

# The tests' child program on Windows, where the Node-based fake engine cannot run.
add_executable(tree_helper tests/unit/windows/tree_helper.cpp)
target_link_libraries(tree_helper PRIVATE corvane_host)

enable_testing()
add_executable(corvane_unit_tests ${WINDOWS_UNIT_TEST_SOURCES} ${WINDOWS_ONLY_TEST_SOURCES})
target_include_directories(corvane_unit_tests PRIVATE tests/unit)
target_link_libraries(corvane_unit_tests PRIVATE corvane_bridge corvane_host corvane_web_assets gtest gtest_main gmock)
target_compile_definitions(corvane_unit_tests PRIVATE CORVANE_TREE_HELPER="$<TARGET_FILE:tree_helper>")
add_dependencies(corvane_unit_tests tree_helper)
include(GoogleTest)
# Listing the tests starts the program under Wine once; the first start of a prefix is slow.
gtest_discover_tests(corvane_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT 120)
