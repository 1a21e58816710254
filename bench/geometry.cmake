gemra_add_bench(geometry_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp LIBS gemra)
