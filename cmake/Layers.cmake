# The layers of the source tree, for the layering check. Each library declares its folder and
# the layers it uses directly (arena_layer); arena_add_layer_check closes the lists over what
# the used layers use in turn and adds a build step that checks every include against them.

function(arena_layer folder)
  set_property(GLOBAL APPEND PROPERTY ARENA_LAYER_FOLDERS "${folder}")
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set_property(GLOBAL PROPERTY ARENA_LAYER_USES_${id} "${ARGN}")
endfunction()

function(_arena_layer_closure folder out)
  set(seen "${folder}")
  set(todo "${folder}")
  while(todo)
    list(POP_FRONT todo current)
    string(MAKE_C_IDENTIFIER "${current}" id)
    get_property(uses GLOBAL PROPERTY ARENA_LAYER_USES_${id})
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST seen)
        list(APPEND seen "${used}")
        list(APPEND todo "${used}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(arena_add_layer_check)
  get_property(folders GLOBAL PROPERTY ARENA_LAYER_FOLDERS)
  set(table "set(ARENA_LAYER_FOLDERS \"${folders}\")\n")
  foreach(folder IN LISTS folders)
    _arena_layer_closure("${folder}" allowed)
    string(MAKE_C_IDENTIFIER "${folder}" id)
    string(APPEND table "set(ARENA_LAYER_ALLOWED_${id} \"${allowed}\")\n")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/layers.cmake" "${table}")
  add_custom_target(check-layers ALL
    COMMAND "${CMAKE_COMMAND}" -DROOT=${PROJECT_SOURCE_DIR} -DTABLE=${CMAKE_BINARY_DIR}/layers.cmake
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake"
    COMMENT "Checking includes against the layers"
    VERBATIM)
endfunction()
