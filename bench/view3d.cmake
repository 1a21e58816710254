# Opening the 3D view on a 1M-triangle TIN against building, uploading and drawing its arrays in
# the same context. Needs an X display with OpenGL 2.1 (run it under xvfb-run).
gemra_add_bench(view3d_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view3d.cpp LIBS gemra Qt6::Test)
add_dependencies(view3d_bench gemra_resources)
