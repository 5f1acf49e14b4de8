# Shared build settings: warnings, ccache, precompiled headers, test areas.

find_program(VT_CCACHE ccache)
if(VT_CCACHE)
  # Precompiled headers need these sloppiness flags to be cacheable.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${VT_CCACHE})
endif()

function(vt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  if(VT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Heavy headers, precompiled once for the libraries without widgets and once for those
# with; every library reuses one of the two, so their flags must match (vt_library).
set(VT_PCH_CORE_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QVariant> <QtCore/QPointer> <QtCore/QTimer>
  <QtCore/QDateTime> <qcoro/qcorotask.h> <nlohmann/json.hpp>
  <memory> <optional> <vector> <functional> <string> <map>)
set(VT_PCH_GUI_HEADERS ${VT_PCH_CORE_HEADERS} <QtWidgets/QWidget> <QtGui/QPainter>)
set(VT_QT_CORE_LIBS Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
set(VT_QT_GUI_LIBS Qt6::Gui Qt6::Widgets Qt6::Svg)

# The two precompiled headers, as object libraries with nothing else in them.
function(vt_pch_bases)
  set(empty ${CMAKE_BINARY_DIR}/vt_pch_empty.cpp)
  file(WRITE ${empty} "")
  add_library(vt_pch_core OBJECT ${empty})
  target_link_libraries(vt_pch_core PRIVATE ${VT_QT_CORE_LIBS})
  target_include_directories(vt_pch_core PRIVATE ${VT_SRC})
  vt_warnings(vt_pch_core)
  target_precompile_headers(vt_pch_core PRIVATE ${VT_PCH_CORE_HEADERS})
  add_library(vt_pch_gui OBJECT ${empty})
  target_link_libraries(vt_pch_gui PRIVATE ${VT_QT_CORE_LIBS} ${VT_QT_GUI_LIBS})
  target_include_directories(vt_pch_gui PRIVATE ${VT_SRC})
  vt_warnings(vt_pch_gui)
  target_precompile_headers(vt_pch_gui PRIVATE ${VT_PCH_GUI_HEADERS})
endfunction()

# One static library per layer and per feature, from every .cpp and .h under DIRS
# (folders below src/) minus the paths matching EXCLUDE. DEPS are the only targets it
# may use, with what they use in turn; the build checks every include against them.
# GUI: it draws (links the widget libraries). FEATURE: other features reach it only
# through its api.h.
#   vt_library(<name> DIRS ... [EXCLUDE regex...] [DEPS ...] [LIBS ...] [GUI] [FEATURE])
function(vt_library name)
  cmake_parse_arguments(A "GUI;FEATURE" "" "DIRS;EXCLUDE;DEPS;LIBS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${VT_SRC}/${dir}/*.cpp ${VT_SRC}/${dir}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  vt_moc_sees_new_files(${name} "${srcs}")
  target_include_directories(${name} PUBLIC ${VT_SRC})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${VT_QT_CORE_LIBS} ${A_LIBS})
  if(A_GUI)
    target_link_libraries(${name} PUBLIC ${VT_QT_GUI_LIBS})
    target_precompile_headers(${name} REUSE_FROM vt_pch_gui)
  else()
    target_precompile_headers(${name} REUSE_FROM vt_pch_core)
  endif()
  vt_warnings(${name})
  set_property(TARGET ${name} PROPERTY VT_DEPS ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY VT_CHECKED ${name})
  if(A_FEATURE)
    set_property(GLOBAL APPEND PROPERTY VT_FEATURES ${name})
  endif()
endfunction()

# CMake 3.25 runs moc again only when a file it read last time changed, so a header
# that arrives with a merge would never be seen: a new file list forces the next run.
function(vt_moc_sees_new_files target srcs)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" now ${srcs})
  set(before "")
  if(EXISTS ${list_file})
    file(READ ${list_file} before)
  endif()
  if(NOT before STREQUAL now)
    file(WRITE ${list_file} "${now}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# A feature: everything under features/<name>/ but its model/ (the shared records).
#   vt_feature(<name> DEPS ... [LIBS ...])
function(vt_feature name)
  vt_library(vt_${name} DIRS features/${name} EXCLUDE "/features/${name}/model/" GUI FEATURE ${ARGN})
endfunction()

# Every target the given ones use, themselves included.
function(vt_closure out)
  set(todo ${ARGN})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(deps ${t} VT_DEPS)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Called once every target exists: each checked target gets a step, before it builds,
# that refuses an include crossing its lines (cmake/check_includes.cmake).
function(vt_check_layering)
  get_property(checked GLOBAL PROPERTY VT_CHECKED)
  get_property(features GLOBAL PROPERTY VT_FEATURES)
  foreach(t IN LISTS checked)
    get_target_property(own ${t} VT_OWN)
    if(NOT own)
      set(own ${t})
    endif()
    get_target_property(deps ${t} VT_DEPS)
    if(NOT deps)
      set(deps)
    endif()
    vt_closure(allowed ${own} ${deps})
    if("vt_root" IN_LIST own)
      # Whatever drives the whole app may look inside all of it.
      set(own ${allowed})
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(files)
    foreach(f IN LISTS sources)
      if(f MATCHES "\\.(cpp|h)$" AND NOT f MATCHES "_autogen/")
        cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${source_dir})
        list(APPEND files ${f})
      endif()
    endforeach()
    set(rules ${CMAKE_BINARY_DIR}/layering/${t}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/layering/${t}.ok)
    file(CONFIGURE OUTPUT ${rules} CONTENT
      "set(VT_CHECK_NAME ${t})\nset(VT_CHECK_SRC \"${VT_SRC}\")\nset(VT_CHECK_SOURCES \"${files}\")\nset(VT_CHECK_OWN \"${own}\")\nset(VT_CHECK_ALLOWED \"${allowed}\")\nset(VT_CHECK_FEATURES \"${features}\")\n")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${VT_CMAKE_DIR}/check_includes.cmake
      DEPENDS ${files} ${rules} ${VT_CMAKE_DIR}/check_includes.cmake
      COMMENT "Checking the includes of ${t}" VERBATIM)
    add_custom_target(${t}_layering DEPENDS ${stamp})
    add_dependencies(${t} ${t}_layering)
  endforeach()
endfunction()

# Test programs share one precompiled header (gtest, QtTest and the Qt basics).
set(VT_TEST_PCH_HEADERS ${VT_PCH_GUI_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QtTest/QTest> <QtTest/QSignalSpy>)

# One test executable per folder under tests/ that has a CMakeLists.txt: every .cpp
# below it. TESTS are the targets it tests: it links those alone (with the test
# support) and may include their insides. LIBS are other libraries (the runner's);
# they bring their own definitions, so such a program precompiles its own header.
#   vt_test_area(NAME <name> LABELS <unit|widget|integration> [TESTS ...] [LIBS ...])
function(vt_test_area)
  cmake_parse_arguments(A "" "NAME" "LABELS;TESTS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(exe vt_test_${A_NAME})
  add_executable(${exe} ${srcs})
  vt_moc_sees_new_files(${exe} "${srcs}")
  target_link_libraries(${exe} PRIVATE vt_test_support ${A_TESTS} ${A_LIBS})
  vt_warnings(${exe})
  if(A_LIBS)
    target_precompile_headers(${exe} PRIVATE ${VT_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${exe} REUSE_FROM vt_test_support)
  endif()
  set_property(TARGET ${exe} PROPERTY VT_OWN ${A_TESTS})
  set_property(GLOBAL APPEND PROPERTY VT_CHECKED ${exe})
  add_test(NAME ${A_NAME} COMMAND ${exe} --gtest_shuffle=0)
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VT_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
