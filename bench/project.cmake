gemra_add_bench(project_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/project.cpp LIBS gemra)
add_dependencies(project_bench gemra_resources)
