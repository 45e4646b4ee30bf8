# Fails when a source file of the library reaches above its own layer or into another layer's
# internals. Run by the build (target mox_layer_check) with -DSOURCE_ROOT=<moxfilesdk folder>
# -DCLIENTS=<folders above the library, ;-separated>.
#
# Layers, lowest first; a file may include headers of its own layer and of the layers below.
set(layers platform core container io readers assembly tree convert facts)
# Headers under <layer>/internal/ belong to that layer alone.

set(problems "")
file(GLOB_RECURSE sources "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp")
foreach(client IN LISTS CLIENTS)
  file(GLOB_RECURSE client_sources "${client}/*.h" "${client}/*.cpp")
  list(APPEND sources ${client_sources})
endforeach()

foreach(source IN LISTS sources)
  # The layer of the file: the first folder below SOURCE_ROOT, or above every layer for clients.
  file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${source}")
  string(REGEX MATCH "^[^/]+" own "${relative}")
  list(FIND layers "${own}" own_rank)
  if(own_rank EQUAL -1 OR relative MATCHES "^\\.\\.")
    list(LENGTH layers own_rank)
    set(own "")
  endif()
  file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([a-z]+)/([^\"]*)\"" _ "${line}")
    set(layer "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    list(FIND layers "${layer}" rank)
    if(rank EQUAL -1)
      continue()
    endif()
    if(rank GREATER own_rank)
      string(APPEND problems "\n  ${source}: ${layer}/${header} lies above its layer")
    elseif(header MATCHES "^internal/" AND NOT layer STREQUAL own)
      string(APPEND problems "\n  ${source}: ${layer}/${header} is internal to ${layer}")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Layer rule broken:${problems}")
endif()
