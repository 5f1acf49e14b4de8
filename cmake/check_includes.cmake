# Refuses an include that crosses a line of the house. Run with cmake -P:
#   -DRULES=<file>  sets VT_CHECK_NAME, VT_CHECK_SOURCES, VT_CHECK_OWN, VT_CHECK_ALLOWED,
#                   VT_CHECK_FEATURES, VT_CHECK_SRC
#   -DSTAMP=<file>  written when every include is allowed
#
# A header under src/ belongs to one target (see vt_owner_of). A source may include
# headers of its own targets and of the targets they use; another feature only through
# its api.h.

cmake_minimum_required(VERSION 3.25)
include(${RULES})

function(vt_owner_of path out)
  if(path MATCHES "^features/[^/]+/model/")
    set(owner vt_models)
  elseif(path MATCHES "^features/training/(data|state)/")
    set(owner vt_training)
  elseif(path MATCHES "^features/training/")
    set(owner vt_training_ui)
  elseif(path MATCHES "^features/([^/]+)/")
    set(owner vt_${CMAKE_MATCH_1})
  elseif(path MATCHES "^kline/(model|engine|view|chart)/")
    set(owner vt_kline_${CMAKE_MATCH_1})
  elseif(path MATCHES "^(core|state|design|services|app)/")
    set(owner vt_${CMAKE_MATCH_1})
  else()
    set(owner vt_root)
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(source IN LISTS VT_CHECK_SOURCES)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    # Only headers of the app library are ruled; local test fixtures are not.
    if(NOT EXISTS ${VT_CHECK_SRC}/${header})
      continue()
    endif()
    vt_owner_of(${header} owner)
    if(owner IN_LIST VT_CHECK_OWN)
      continue()
    endif()
    if(NOT owner IN_LIST VT_CHECK_ALLOWED)
      string(APPEND problems "  ${source}: \"${header}\" belongs to ${owner}, which ${VT_CHECK_NAME} may not use\n")
    elseif(owner IN_LIST VT_CHECK_FEATURES AND NOT header MATCHES "^features/[^/]+/api(\\.h|/)")
      string(APPEND problems "  ${source}: \"${header}\" is inside ${owner}; use that feature's api.h\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that cross the layering of ${VT_CHECK_NAME}:\n${problems}")
endif()
file(WRITE ${STAMP} "ok\n")
