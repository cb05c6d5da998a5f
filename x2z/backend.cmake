# a2z back end: code generator and output layout, included by
# x2z/CMakeLists.txt.
set(A2Z_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_layout.cpp)

set(A2Z_BACK_T ${CMAKE_SOURCE_DIR}/t/x2z)
if(NOT DEFINED A2Z_ZARN_PATH)
  set(A2Z_ZARN_PATH "${CMAKE_BINARY_DIR}/bin/zarn")
  get_filename_component(A2Z_ZARN_DIR ${A2Z_ZARN_PATH} DIRECTORY)
endif()

# Golden translations: awk script in, exact zarn text out.
add_test(NAME x2z/back/golden
  COMMAND ${Python3_EXECUTABLE} ${A2Z_BACK_T}/run_back.py golden
          $<TARGET_FILE:a2z> ${A2Z_BACK_T}/back ${A2Z_ZARN_PATH} ${A2Z_ZARN_DIR})

# Translated programs run by the interpreter against what awk prints;
# skipped until the interpreter is built.
add_test(NAME x2z/back/e2e
  COMMAND ${Python3_EXECUTABLE} ${A2Z_BACK_T}/run_back.py e2e
          $<TARGET_FILE:a2z> ${CMAKE_BINARY_DIR}/bin/zarn ${A2Z_BACK_T}/e2e)
set_tests_properties(x2z/back/e2e PROPERTIES SKIP_RETURN_CODE 77)
# The translator frees nothing before it exits, by design; a leak report
# would land in the standard error being compared.
set_tests_properties(x2z/back/golden x2z/back/e2e PROPERTIES
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
