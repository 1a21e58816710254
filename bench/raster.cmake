gemra_add_bench(raster_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster.cpp LIBS gemra_cadengine)
