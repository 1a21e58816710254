gemra_add_bench(cadwindow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadwindow.cpp LIBS gemra)
add_dependencies(cadwindow_bench gemra_resources)
