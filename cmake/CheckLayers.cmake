# Fails when a source file includes a header from a layer its own layer does not use (directly
# or through the layers it uses), or a library header that belongs to another layer.
#   cmake -DROOT=<source tree> -DTABLE=<build>/layers.cmake -P cmake/CheckLayers.cmake
# A file's layer is the longest declared folder that holds it; files outside every declared
# folder (tests, benchmarks, the programs' main files) are not checked for layers.
cmake_policy(VERSION 3.25)
include("${TABLE}")

# Library headers that only one layer may include: Bullet stays inside physics, the window's
# libraries (OpenAL, the browser's sound, among them) inside the window layer.
set(PRIVATE_HEADER_FAMILIES bullet window)
set(bullet_PATTERN "^(bt[A-Za-z0-9_]*\\.h|BulletCollision/|BulletDynamics/|LinearMath/)")
set(bullet_LAYERS engine/physics)
set(window_PATTERN "^(SDL[A-Za-z0-9_]*\\.h|SDL2/|epoxy/|GLES[0-9]/|imgui|AL/)")
set(window_LAYERS engine/platform)

function(layer_of path out)
  get_filename_component(dir "${path}" DIRECTORY)
  set(best "")
  foreach(folder IN LISTS ARENA_LAYER_FOLDERS)
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" bestN)
    if((dir STREQUAL folder OR dir MATCHES "^${folder}/") AND n GREATER bestN)
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
  "${ROOT}/game/*.h" "${ROOT}/game/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
set(faults "")
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
    if(line MATCHES "include[ \t]*\"" AND layer)
      layer_of("${header}" headerLayer)
      string(MAKE_C_IDENTIFIER "${layer}" id)
      if(headerLayer AND NOT headerLayer IN_LIST ARENA_LAYER_ALLOWED_${id})
        list(APPEND faults "${file} includes ${header}, but ${layer} does not use ${headerLayer}")
      endif()
    elseif(line MATCHES "include[ \t]*<")
      foreach(family IN LISTS PRIVATE_HEADER_FAMILIES)
        if(header MATCHES "${${family}_PATTERN}" AND NOT layer IN_LIST ${family}_LAYERS)
          list(APPEND faults "${file} includes <${header}>, which only ${${family}_LAYERS} may")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers the wrong way:\n  ${text}")
endif()
