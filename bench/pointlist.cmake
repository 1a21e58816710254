gemra_add_bench(pointlist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pointlist.cpp LIBS gemra)
add_dependencies(pointlist_bench gemra_resources)
