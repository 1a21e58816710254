gemra_add_bench(entitylist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/entitylist.cpp LIBS gemra)
add_dependencies(entitylist_bench gemra_resources)
