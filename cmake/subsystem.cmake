# One library per subsystem folder, and an include path that lets a folder
# see only itself and the folders below it.
#
#   torvex_subsystem(NAME [HEADER_ONLY] [DEPS folder...] [LIBS target...]
#                    [EXCLUDE file.cpp...])
#
# Call it in the folder's CMakeLists.txt; the folder is named NAME and sits
# in one of the tree's parts (core/NAME, dialogue/NAME, batch/NAME,
# cli/NAME).  It builds the library torvex_NAME from
# every .cpp of the folder (less EXCLUDE), linked to torvex_DEP of each
# folder in DEPS and to the targets in LIBS.  A HEADER_ONLY folder gives an
# interface library; its headers are still compiled once, each on its own,
# so they are held to the same rule.
#
# The source root is on no include path.  Instead the library gets a folder
# of its own in the build tree, include/NAME/, holding a symbolic link named
# NAME to its folder and one to every folder it depends on, directly or through its DEPS.  An
# include of any other folder's header (a folder higher up in the data flow)
# then fails to build with "No such file or directory".  The folders in DEPS
# must have been added before NAME: the top-level list runs bottom to top.

define_property(GLOBAL PROPERTY TORVEX_SUBSYSTEMS
  BRIEF_DOCS "The subsystem folders, bottom to top"
  FULL_DOCS "Every folder that called torvex_subsystem, in the order of the calls.")

# Gives TARGET the include view of subsystem NAME (for a program built in
# the folder, such as the driver's executable).
function(torvex_use_include_view target name)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include/${name})
endfunction()

function(torvex_subsystem name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEADER_ONLY" "" "DEPS;LIBS;EXCLUDE")

  set(visible ${name})
  foreach(dep IN LISTS arg_DEPS)
    get_property(dep_visible GLOBAL PROPERTY TORVEX_VISIBLE_${dep})
    if(NOT dep_visible)
      message(FATAL_ERROR "subsystem ${name} depends on ${dep}, which is not added yet: "
                          "add_subdirectory(${dep}) must come first")
    endif()
    list(APPEND visible ${dep_visible})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY TORVEX_VISIBLE_${name} ${visible})
  set_property(GLOBAL PROPERTY TORVEX_FOLDER_${name} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY TORVEX_SUBSYSTEMS ${name})

  set(view ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS visible)
    get_property(folder_path GLOBAL PROPERTY TORVEX_FOLDER_${folder})
    file(CREATE_LINK ${folder_path} ${view}/${folder} SYMBOLIC)
  endforeach()

  set(target torvex_${name})
  set(dep_targets)
  foreach(dep IN LISTS arg_DEPS)
    list(APPEND dep_targets torvex_${dep})
  endforeach()

  if(arg_HEADER_ONLY)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${dep_targets} ${arg_LIBS})
    # Each header compiled on its own under the folder's include view.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
    set(checks)
    foreach(header IN LISTS headers)
      get_filename_component(stem ${header} NAME_WE)
      set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${stem}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${name}/${stem}.hpp\"\n")
      list(APPEND checks ${check})
    endforeach()
    if(checks)
      add_library(${target}_headers OBJECT ${checks})
      target_include_directories(${target}_headers PRIVATE ${view})
      target_link_libraries(${target}_headers PRIVATE ${target})
    endif()
    return()
  endif()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${view})
  target_link_libraries(${target} PUBLIC ${dep_targets} PRIVATE ${arg_LIBS})
endfunction()

# One include view of every subsystem, for the tests, the benchmarks and the
# fuzz targets, which may include any header: include/all/NAME links to each
# subsystem's folder.  Call it after the last subsystem is added.
function(torvex_all_view)
  get_property(subsystems GLOBAL PROPERTY TORVEX_SUBSYSTEMS)
  set(view ${CMAKE_BINARY_DIR}/include/all)
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(name IN LISTS subsystems)
    get_property(folder_path GLOBAL PROPERTY TORVEX_FOLDER_${name})
    file(CREATE_LINK ${folder_path} ${view}/${name} SYMBOLIC)
  endforeach()
endfunction()
