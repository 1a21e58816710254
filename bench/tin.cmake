gemra_add_bench(tin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tin.cpp LIBS gemra_tin)
# The peer is CGAL's constrained Delaunay triangulation when Debian's libcgal-dev is installed;
# only this bench looks for it, the program never needs it. Installed after the build was
# configured, it is found only when cmake runs again: the configure says which peer it took.
find_package(CGAL QUIET)
if(CGAL_FOUND)
  target_link_libraries(tin_bench PRIVATE CGAL::CGAL)
  target_compile_definitions(tin_bench PRIVATE GEMRA_TIN_BENCH_CGAL=1)
  message(STATUS "tin_bench: peer is CGAL ${CGAL_VERSION} constrained Delaunay")
else()
  message(STATUS "tin_bench: CGAL not found, the peer is std::sort of the points (install libcgal-dev and "
                 "run cmake again for the CGAL peer)")
endif()
