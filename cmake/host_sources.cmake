# The host's sources, sorted by where they build.
#   HOST_SOURCES          portable: every system the host runs on
#   HOST_PLATFORM_SOURCES the backend of the platform layer that CORVANE_PLATFORM_BACKEND names
#   FAST_JSON_SIMDJSON    the fast JSON check over simdjson; FAST_JSON_ABSENT its stand-in without
#   HOST_SECRET_SOURCES   the POSIX secret store (libsecret), built apart from the rest
#   HOST_ASSET_DECODER    the asset decoder of a build with Brotli; ASSET_STORED_DECODER without
#   HOST_SHELL_SOURCES    what runs on the GTK shell (start-up, run events, tray menu)
#
# The platform layer's backend: src/platform/<backend>, whose headers the portable ones
# (src/platform/*.hpp) include by the definition CORVANE_PLATFORM_<BACKEND> that
# HOST_PLATFORM_DEFINITION holds. The target system's backend unless told otherwise.
if(WIN32)
  set(CORVANE_DEFAULT_PLATFORM_BACKEND windows)
else()
  set(CORVANE_DEFAULT_PLATFORM_BACKEND posix)
endif()
set(CORVANE_PLATFORM_BACKEND ${CORVANE_DEFAULT_PLATFORM_BACKEND} CACHE STRING
  "Backend of the platform layer: posix or windows")
set_property(CACHE CORVANE_PLATFORM_BACKEND PROPERTY STRINGS posix windows)
if(NOT CORVANE_PLATFORM_BACKEND MATCHES "^(posix|windows)$")
  message(FATAL_ERROR "CORVANE_PLATFORM_BACKEND must be posix or windows, not ${CORVANE_PLATFORM_BACKEND}")
endif()
string(TOUPPER "CORVANE_PLATFORM_${CORVANE_PLATFORM_BACKEND}" HOST_PLATFORM_DEFINITION)
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/common/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/*.cpp ${CMAKE_SOURCE_DIR}/src/context/*.cpp
  ${CMAKE_SOURCE_DIR}/src/main/*.cpp ${CMAKE_SOURCE_DIR}/src/engine/*.cpp
  ${CMAKE_SOURCE_DIR}/src/discovery/*.cpp ${CMAKE_SOURCE_DIR}/src/release/*.cpp
  ${CMAKE_SOURCE_DIR}/src/dashboard/*.cpp ${CMAKE_SOURCE_DIR}/src/companion/*.cpp
  ${CMAKE_SOURCE_DIR}/src/agent/*.cpp)
set(HOST_SHELL_SOURCES
  ${CMAKE_SOURCE_DIR}/src/main/startup.cpp ${CMAKE_SOURCE_DIR}/src/main/run_events.cpp
  ${CMAKE_SOURCE_DIR}/src/companion/tray_menu.cpp)
set(FAST_JSON_SIMDJSON ${CMAKE_SOURCE_DIR}/src/common/fast_json_accepts_simdjson.cpp)
set(FAST_JSON_ABSENT ${CMAKE_SOURCE_DIR}/src/common/fast_json_accepts_absent.cpp)
list(REMOVE_ITEM HOST_SOURCES ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${HOST_SHELL_SOURCES}
  ${FAST_JSON_SIMDJSON} ${FAST_JSON_ABSENT})
file(GLOB HOST_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${CORVANE_PLATFORM_BACKEND}/*.cpp)
set(HOST_SECRET_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix/secret_service.cpp)
list(REMOVE_ITEM HOST_PLATFORM_SOURCES ${HOST_SECRET_SOURCES})
set(HOST_ASSET_DECODER ${CMAKE_SOURCE_DIR}/src/context/asset_decoding/brotli.cpp)
set(ASSET_STORED_DECODER ${CMAKE_SOURCE_DIR}/src/context/asset_decoding/stored.cpp)
