gemra_add_bench(mainwindow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp LIBS gemra)
add_dependencies(mainwindow_bench gemra_resources)
