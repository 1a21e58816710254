gemra_add_bench(entityprops_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/entityprops.cpp LIBS gemra)
add_dependencies(entityprops_bench gemra_resources)
