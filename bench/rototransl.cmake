# A computed roto-translation of a large selection against translating the same selection.
set(rt ${CMAKE_SOURCE_DIR}/transform/rototransl)
gemra_add_bench(rototransl_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/rototransl.cpp
  ${rt}/StandardRotoTraslaObj.cpp ${rt}/RotoTraslaBaseObj.cpp ${rt}/CoupleListFile.cpp
  LIBS gemra_document Qt6::Widgets)
add_dependencies(rototransl_bench gemra_resources)
