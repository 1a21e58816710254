# One frame of a 1M-triangle TIN in the 3D view against the same triangles from client arrays in
# the same context. Needs an X display with OpenGL 2.1 (run it under xvfb-run).
gemra_add_bench(view3d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view3d.cpp LIBS gemra Qt6::Test)
add_dependencies(view3d_bench gemra_resources)
