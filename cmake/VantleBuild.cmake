# Shared build settings: warnings, ccache, precompiled headers, test areas.

find_program(VT_CCACHE ccache)
if(VT_CCACHE)
  # Precompiled headers need these sloppiness flags to be cacheable.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${VT_CCACHE})
endif()

function(vt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-maybe-uninitialized)
  if(VT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Heavy headers every Qt target pulls in; precompiled once per target.
set(VT_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QVariant> <QtCore/QPointer> <QtCore/QTimer>
  <QtCore/QDateTime> <QtWidgets/QWidget> <QtGui/QPainter>
  <qcoro/qcorotask.h> <nlohmann/json.hpp>
  <memory> <optional> <vector> <functional> <string> <map>)

function(vt_pch target)
  target_precompile_headers(${target} PRIVATE ${VT_PCH_HEADERS})
endfunction()

# Test programs share one precompiled header (gtest, QtTest and the Qt basics).
set(VT_TEST_PCH_HEADERS ${VT_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QtTest/QTest> <QtTest/QSignalSpy>)

# One test executable per folder under tests/: every .cpp below it. The folder's
# CMakeLists.txt is included from tests/ (not added as a subdirectory) so every test
# program is built with the same definitions and can reuse one precompiled header.
#   vt_test_area(NAME <name> LABELS <unit|widget|integration> [LIBS ...])
function(vt_test_area)
  cmake_parse_arguments(A "" "NAME" "LABELS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe vt_test_${A_NAME})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE vt_test_support ${A_LIBS})
  vt_warnings(${exe})
  if(A_LIBS)
    # Extra libraries bring their own definitions, which a shared header would not match.
    target_precompile_headers(${exe} PRIVATE ${VT_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${exe} REUSE_FROM vt_test_support)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${exe} --gtest_shuffle=0)
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VT_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
