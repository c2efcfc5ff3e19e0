# The libraries the build takes from the system. A cross build to Windows
# finds no Windows package of them in the mingw root, so there it falls back
# to what is built from source or header-only.

# nlohmann/json: header-only. The fallback points at a folder that holds only
# the host's nlohmann/ headers: the host's include folder as a whole would put
# glibc's headers before mingw's.
function(tandem_find_nlohmann_json)
  find_package(nlohmann_json 3 QUIET)
  if(nlohmann_json_FOUND)
    return()
  endif()
  find_path(TANDEM_NLOHMANN_JSON_HOST_INCLUDE nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "Host folder holding nlohmann/json.hpp")
  if(NOT TANDEM_NLOHMANN_JSON_HOST_INCLUDE)
    message(FATAL_ERROR "nlohmann/json not found: install nlohmann-json3-dev")
  endif()
  set(only_nlohmann "${PROJECT_BINARY_DIR}/nlohmann_json_include")
  file(MAKE_DIRECTORY "${only_nlohmann}")
  file(CREATE_LINK "${TANDEM_NLOHMANN_JSON_HOST_INCLUDE}/nlohmann" "${only_nlohmann}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${only_nlohmann}")
endfunction()

# GoogleTest: the package where one is found, else built here from Debian's
# sources (which also build with mingw-w64).
set(TANDEM_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources, built when no GTest package is found")
macro(tandem_find_gtest)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    if(NOT EXISTS "${TANDEM_GOOGLETEST_SOURCE}/CMakeLists.txt")
      message(FATAL_ERROR "GoogleTest not found: install libgtest-dev and libgmock-dev")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${TANDEM_GOOGLETEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  endif()
endmacro()
