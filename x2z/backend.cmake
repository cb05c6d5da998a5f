# a2z back end: code generator and output layout, included by
# x2z/CMakeLists.txt.
set(A2Z_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_layout.cpp)
