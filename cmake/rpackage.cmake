# What the R package (r/torvex) builds on: the libraries of the core, the
# batch runs and the dialogue's record-format reader (the command line's
# bridge), compiled as position-independent code so that they can go into
# the package's shared library, with their headers.
#
#   torvex_install_rpackage(FOLDERS folder...)
#
# Call it once, after the folders are added.  They are installed only when
# asked for by component, never by a plain `cmake --install`:
#
#   cmake --install build/release --component rpackage --prefix DIR
#
# puts
#
#   lib/libtorvex_NAME.a         each folder's library (none for a header-only one)
#   include/torvex/NAME/*.hpp    each folder's headers
#   lib/torvex-r.mk              TORVEX_LIBRARIES: those libraries' names, and
#                                TORVEX_SYSTEM_LIBS: what they link from the system
#
# and the package's configure script reads DIR from TORVEX_PREFIX.
function(torvex_install_rpackage)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "FOLDERS")
  set(include_dir ${CMAKE_INSTALL_INCLUDEDIR}/torvex)
  set(libraries)
  foreach(name IN LISTS arg_FOLDERS)
    set(target torvex_${name})
    get_property(folder_path GLOBAL PROPERTY TORVEX_FOLDER_${name})
    file(GLOB headers CONFIGURE_DEPENDS ${folder_path}/*.hpp)
    install(FILES ${headers} DESTINATION ${include_dir}/${name}
            COMPONENT rpackage EXCLUDE_FROM_ALL)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      install(TARGETS ${target} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
              COMPONENT rpackage EXCLUDE_FROM_ALL)
      list(APPEND libraries ${target})
    endif()
  endforeach()
  list(JOIN libraries " " library_names)
  # The system libraries the folders link (found in their own folders too).
  find_package(NLopt REQUIRED)
  find_package(tomlplusplus REQUIRED)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/torvex-r.mk
       CONTENT "TORVEX_LIBRARIES = ${library_names}
TORVEX_SYSTEM_LIBS = $<TARGET_LINKER_FILE:NLopt::nlopt> $<TARGET_LINKER_FILE:tomlplusplus::tomlplusplus> ${TORVEX_SLEEF} ${OpenMP_CXX_FLAGS} -lpthread
")
  install(FILES ${PROJECT_BINARY_DIR}/package/torvex-r.mk DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT rpackage EXCLUDE_FROM_ALL)
endfunction()
