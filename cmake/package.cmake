# The computing core as a CMake package that other programs build on.
#
#   torvex_install_core(FOLDERS folder... [DEPENDENCIES package...])
#
# Call it once, after the folders are added.  `cmake --install` then puts
#
#   lib/libtorvex_NAME.a               each folder's library (none for a
#                                      header-only folder)
#   include/torvex/NAME/*.hpp          each folder's headers
#   lib/cmake/torvex/torvexConfig.cmake, torvexConfigVersion.cmake,
#   torvexTargets*.cmake               the package
#
# so that `find_package(torvex 1.0)` gives the imported targets torvex::NAME
# of every folder and torvex::core, which links all of them.  A user
# includes the headers as the core's own sources do ("indices/lord.hpp"):
# the targets carry include/torvex as their include directory.  Every
# folder an installed folder depends on must be installed too, and
# DEPENDENCIES names the packages the config looks up first
# (find_dependency) because a library links their targets.
#
# The build tree keeps its include views unchanged: the installed include
# directory is an install-interface property only, and evaluates to nothing
# for the libraries in the tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(torvex_install_core)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "FOLDERS;DEPENDENCIES")
  set(include_dir ${CMAKE_INSTALL_INCLUDEDIR}/torvex)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/torvex)

  set(targets)
  foreach(name IN LISTS arg_FOLDERS)
    get_property(visible GLOBAL PROPERTY TORVEX_VISIBLE_${name})
    if(NOT visible)
      message(FATAL_ERROR "torvex_install_core: ${name} is not a subsystem added so far")
    endif()
    # The installed headers include those of the folders below: all of
    # them must be installed with it.
    foreach(folder IN LISTS visible)
      if(NOT folder IN_LIST arg_FOLDERS)
        message(FATAL_ERROR "torvex_install_core: ${name} depends on ${folder}, "
                            "which is not installed with it")
      endif()
    endforeach()

    set(target torvex_${name})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${include_dir}>)
    get_property(folder_path GLOBAL PROPERTY TORVEX_FOLDER_${name})
    file(GLOB headers CONFIGURE_DEPENDS ${folder_path}/*.hpp)
    install(FILES ${headers} DESTINATION ${include_dir}/${name})
    list(APPEND targets ${target})
  endforeach()

  # One target for a user to link: every installed library of the core.
  add_library(torvex_core INTERFACE)
  add_library(torvex::core ALIAS torvex_core)
  set_target_properties(torvex_core PROPERTIES EXPORT_NAME core)
  target_link_libraries(torvex_core INTERFACE ${targets})

  install(TARGETS ${targets} torvex_core EXPORT torvexTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT torvexTargets NAMESPACE torvex:: DESTINATION ${package_dir})

  set(TORVEX_PACKAGE_DEPENDENCIES ${arg_DEPENDENCIES})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/torvexConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/package/torvexConfig.cmake
                                INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/torvexConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/torvexConfig.cmake
                ${PROJECT_BINARY_DIR}/package/torvexConfigVersion.cmake
          DESTINATION ${package_dir})
endfunction()
