# The SDK a client or an algorithm library builds against: the public headers, the
# activation library and the installed server.
include(CMakePackageConfigHelpers)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION include)
if(TARGET zoactivation)
  install(TARGETS zo_headers zoactivation EXPORT UlvorinZOTargets
    LIBRARY DESTINATION lib RUNTIME DESTINATION bin INCLUDES DESTINATION include)
  add_library(zo_sdk INTERFACE)
  set_target_properties(zo_sdk PROPERTIES EXPORT_NAME sdk)
  target_link_libraries(zo_sdk INTERFACE zo_headers zoactivation)
  install(TARGETS zo_sdk EXPORT UlvorinZOTargets)
  install(EXPORT UlvorinZOTargets NAMESPACE UlvorinZO:: DESTINATION lib/cmake/UlvorinZO)
endif()
if(TARGET Kestrum)
  install(TARGETS Kestrum LIBRARY DESTINATION lib)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/UlvorinZOConfig.cmake.in
  ${CMAKE_BINARY_DIR}/UlvorinZOConfig.cmake INSTALL_DESTINATION lib/cmake/UlvorinZO)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/UlvorinZOConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/UlvorinZOConfig.cmake ${CMAKE_BINARY_DIR}/UlvorinZOConfigVersion.cmake
  DESTINATION lib/cmake/UlvorinZO)
