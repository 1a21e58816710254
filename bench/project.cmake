gemra_add_bench(project_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/project.cpp LIBS gemra_document Qt6::Widgets)
add_dependencies(project_bench gemra_resources)
