# The plane cut of a 1M-triangle TIN through the earthworks' mesh adapter, against a floor that
# reads the same triangles through the triangulation manager's walks and records.
gemra_add_bench(earthworks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/earthworks.cpp LIBS gemra)
