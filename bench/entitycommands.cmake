gemra_add_bench(entitycommands_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/entitycommands.cpp LIBS gemra)
add_dependencies(entitycommands_bench gemra_resources)
