gemra_add_bench(project_line_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projectline.cpp LIBS gemra_document Qt6::Widgets)
add_dependencies(project_line_bench gemra_resources)
