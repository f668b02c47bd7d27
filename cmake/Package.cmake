# What `cmake --install` puts into a prefix, as C and C++ users expect a
# library:
#   include/orvane/*.h                       the public header(s)
#   <libdir>/libtenixapi.so.<version>        the shared library, soname libtenixapi.so.<major>,
#   <libdir>/libtenixapi.so.<major>, .so     and its two links
#   <libdir>/pkgconfig/tenixapi.pc           for `pkg-config --cflags --libs tenixapi`
#   <libdir>/cmake/tenixapi/                 for find_package(tenixapi): target tenixapi::tenixapi
#   <libdir>/liborvxml20.so, <datadir>/java/ the Java bridge and its class, once they are built
# The static core (tenix_core) is an internal part of the build and stays out.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORV_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tenixapi)

set_target_properties(tenixapi PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(tenixapi INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# A library built with the sanitizers needs their run-time libraries loaded
# first, so its callers link with the same options.
set(ORV_PACKAGE_LINK_FLAGS "")
if(ORV_SANITIZE)
  set(ORV_PACKAGE_LINK_FLAGS -fsanitize=address,undefined)
  target_link_options(tenixapi INTERFACE $<INSTALL_INTERFACE:${ORV_PACKAGE_LINK_FLAGS}>)
endif()

install(TARGETS tenixapi EXPORT tenixapiTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/orvane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

# The CMake package.
install(EXPORT tenixapiTargets
  NAMESPACE tenixapi::
  DESTINATION ${ORV_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/tenixapiConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/tenixapiConfig.cmake
  INSTALL_DESTINATION ${ORV_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/tenixapiConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/package/tenixapiConfig.cmake
  ${CMAKE_BINARY_DIR}/package/tenixapiConfigVersion.cmake
  DESTINATION ${ORV_PACKAGE_DIR})

# The pkg-config file names the prefix the library is installed into, which
# `cmake --install --prefix` may choose only at install time: it is written
# then (without DESTDIR, which only stages the files).
set(ORV_PC_LIBS_EXTRA "")
foreach(flag ${ORV_PACKAGE_LINK_FLAGS})
  string(APPEND ORV_PC_LIBS_EXTRA " ${flag}")
endforeach()
set(ORV_PC_PREFIX "@ORV_PC_PREFIX@")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ORV_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ORV_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/tenixapi.pc.in ${CMAKE_BINARY_DIR}/package/tenixapi.pc.in @ONLY)
install(CODE "
  set(ORV_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/package/tenixapi.pc.in\" \"${CMAKE_BINARY_DIR}/package/tenixapi.pc\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/package/tenixapi.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Java bridge to the XML command interface (bridges/), once it is built:
# the JNI library and the jar of its Java class.
if(TARGET orvxml20)
  install(TARGETS orvxml20 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET orvxml20_jar)
  install_jar(orvxml20_jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
endif()

# The Windows companions built on their stand-ins: the logon bridge's JNI
# library and the page host program.
if(TARGET ntlogon)
  install(TARGETS ntlogon LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET pagehost)
  install(TARGETS pagehost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
