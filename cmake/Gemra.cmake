# Shared CMake helpers: warnings, include roots, platform layers, driver plug-ins and tests.

set(GEMRA_PLATFORM_LIBS "" CACHE INTERNAL "platform layer libraries")

function(gemra_setup_target target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# gemra_platform_library(<name> SOURCES ... [LIBS ...]) builds platform/<name> as the static
# library gemra_<name>.
function(gemra_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(gemra_${name} STATIC ${ARG_SOURCES})
  gemra_setup_target(gemra_${name})
  target_link_libraries(gemra_${name} PUBLIC ${ARG_LIBS})
  set(GEMRA_PLATFORM_LIBS ${GEMRA_PLATFORM_LIBS} gemra_${name} CACHE INTERNAL "platform layer libraries")
endfunction()

# gemra_add_driver(<name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir]) builds an instrument driver
# plug-in: a MODULE with the name <name>.drd, only its extern "C" exports visible, put in bin/DRD.
function(gemra_add_driver name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${GEMRA_BIN_DIR}/DRD)
  endif()
  add_library(${name} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/FileVersionMark.cpp)
  gemra_setup_target(${name})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/FileVersionMark.cpp PROPERTIES
    COMPILE_DEFINITIONS GEMRA_VERSION_TEXT="${PROJECT_VERSION}")
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".drd"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  if(NOT GEMRA_FUZZ) # clang leaves the sanitizer and coverage runtime to the program that loads the module
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  if(TARGET drdframework)
    target_link_libraries(${name} PRIVATE drdframework)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# gemra_add_test(<name> LABEL <label> SOURCES ... [LIBS ...] [WITHOUT_WIDGETS] [XVFB]) builds a
# GoogleTest program run offscreen, with HOME and the XDG folders pointed at a temporary folder by
# the shared test main. WITHOUT_WIDGETS runs it in a QGuiApplication and links no widgets. XVFB runs
# the program (the listing of its tests included) on a virtual X server with the xcb platform, for
# tests that need OpenGL: Qt's offscreen platform has none for widgets.
find_program(GEMRA_XVFB_RUN xvfb-run)
function(gemra_add_test name)
  cmake_parse_arguments(ARG "WITHOUT_WIDGETS;XVFB" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  gemra_setup_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_WITHOUT_WIDGETS)
    target_link_libraries(${name} PRIVATE gemra_testmain_gui ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE gemra_testmain ${ARG_LIBS})
  endif()
  set(platform "QT_QPA_PLATFORM=offscreen")
  set(lock "")
  if(ARG_XVFB)
    if(NOT GEMRA_XVFB_RUN)
      message(WARNING "xvfb-run not found: the tests of ${name} are built but not run (install xvfb)")
      return()
    endif()
    set(platform "QT_QPA_PLATFORM=xcb")
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${GEMRA_XVFB_RUN};-a;-s;-screen 0 1280x1024x24;env;QT_QPA_PLATFORM=xcb")
    # xvfb-run -a picks its display number without a lock: two servers started at once can
    # take the same one, so these tests run one after another.
    set(lock RESOURCE_LOCK xvfb)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${platform}" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# gemra_add_module(<name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir]) builds an add-on module: a MODULE
# named <name>.xmq, put beside the program in bin/ (the module folder), only its extern "C" exports
# visible. Modules use the program's Qt; Qt resources of the module (its icons) are compiled in.
function(gemra_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${GEMRA_BIN_DIR})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  gemra_setup_target(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".xmq"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    AUTORCC ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  if(NOT GEMRA_FUZZ)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LIBS})
endfunction()
