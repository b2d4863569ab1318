# Adds each named folder that has a CMakeLists.txt, so that a folder joins the build by
# getting one, without an edit here.
function(zo_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, but those named (relative to the
# source root) in ZO_SKIP_DIRS, a list for building one area while another is half done.
function(zo_add_all_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(relative IN_LIST ZO_SKIP_DIRS)
      message(STATUS "Left out: ${relative}")
    elseif(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zo_add_gtest(NAME SOURCES ... [LIBS ...]): one GoogleTest program; its cases are listed
# to ctest when the tests run, each with its own registry and an off-screen Qt platform.
function(zo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  # Each test process runs through run_test.sh with a registry file of its own, the
  # folders it needs and Qt's off-screen platform (a test property cannot carry several
  # variables through discovery).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;ZO_TEST_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry;ZO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZO_SOURCE_DIR=${CMAKE_SOURCE_DIR};/bin/sh;${CMAKE_SOURCE_DIR}/cmake/run_test.sh")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    DISCOVERY_TIMEOUT 60)
endfunction()

# zo_add_bench(NAME SOURCES ... [LIBS ...])
function(zo_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()
