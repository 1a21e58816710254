gemra_add_bench(executors_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/executors.cpp LIBS gemra)
add_dependencies(executors_bench gemra_resources)
