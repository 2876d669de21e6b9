# The host's sources, sorted by where they build.
#   HOST_SOURCES         portable: every system the host runs on
#   HOST_POSIX_SOURCES   the POSIX backend of the platform layer, with the fast JSON parser
#   FAST_JSON_SIMDJSON   the fast JSON check over simdjson; FAST_JSON_ABSENT its stand-in without
#   HOST_SECRET_SOURCES  the POSIX secret store (libsecret), built apart from the rest
#   HOST_WINDOWS_SOURCES the Windows backend of the platform layer
#   HOST_ASSET_DECODER   the asset decoder of a build with Brotli; ASSET_STORED_DECODER without
#   HOST_SHELL_SOURCES   what runs on the GTK shell (start-up, run events, tray menu)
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
file(GLOB HOST_POSIX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/posix/*.cpp)
list(APPEND HOST_POSIX_SOURCES ${FAST_JSON_SIMDJSON})
set(HOST_SECRET_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix/secret_service.cpp)
list(REMOVE_ITEM HOST_POSIX_SOURCES ${HOST_SECRET_SOURCES})
file(GLOB HOST_WINDOWS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
set(HOST_ASSET_DECODER ${CMAKE_SOURCE_DIR}/src/context/asset_decoding/brotli.cpp)
set(ASSET_STORED_DECODER ${CMAKE_SOURCE_DIR}/src/context/asset_decoding/stored.cpp)
