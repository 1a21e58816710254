# The document layer alone: the bench needs no windows of the program.
gemra_add_bench(docinterface_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/docinterface.cpp LIBS gemra_document Qt6::Widgets)
add_dependencies(docinterface_bench gemra_resources)
