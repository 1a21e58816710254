gemra_add_bench(tin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tin.cpp LIBS gemra_tin)
# The peer is CGAL's constrained Delaunay triangulation when Debian's libcgal-dev is installed;
# only this bench looks for it, the program never needs it.
find_package(CGAL QUIET)
if(CGAL_FOUND)
  target_link_libraries(tin_bench PRIVATE CGAL::CGAL)
  target_compile_definitions(tin_bench PRIVATE GEMRA_TIN_BENCH_CGAL=1)
endif()
