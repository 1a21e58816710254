# Groups of a million points: the group walk against the same work in smaller groups.
gemra_add_bench(groupsrefs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/groupsrefs.cpp LIBS gemra_document Qt6::Widgets)
add_dependencies(groupsrefs_bench gemra_resources)
