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
  # The static layers linked in stay the module's own copies: a host that holds the same layers in
  # shared libraries (the test programs) must not bind the module to its copies.
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LIBS})
endfunction()

# Shared builds of the libraries for the test programs. Linked statically, every test program that
# reaches the document layer (or a platform layer) relinks whenever one of its files changes, and
# each link of the big static libraries takes about a minute. The test programs link instead a
# build of each static library they reach that is made from the same objects (all the code is
# position independent): a shared one, or a static one where the objects hide their symbols
# (the driver framework). A changed file then relinks its own library's shared build, and no test
# program (LINK_DEPENDS_NO_SHARED). The program, the plug-ins and the benchmarks keep the static
# libraries: the plug-ins link their own private copies, the benchmarks time the code as the
# program runs it.
option(GEMRA_TEST_SHARED_LIBS "Link the test programs against shared builds of the libraries" ON)
set(GEMRA_TEST_LIB_DIR ${CMAKE_BINARY_DIR}/tests/lib)

# gemra_test_link_item(<item> <out>): what a test program links in place of one of its link items.
function(gemra_test_link_item item out)
  set(result "${item}")
  if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
    gemra_test_link_item("${CMAKE_MATCH_1}" inner)
    set(result "$<LINK_ONLY:${inner}>")
  elseif(item MATCHES "^\\$<LINK_LIBRARY:([^,]*),(.*)>$")
    # A shared build holds every object of its library: whole archive is what it is already.
    set(feature ${CMAKE_MATCH_1})
    gemra_test_build_of("${CMAKE_MATCH_2}" inner)
    if(TARGET ${inner})
      get_target_property(type ${inner} TYPE)
    endif()
    if(TARGET ${inner} AND type STREQUAL "SHARED_LIBRARY")
      set(result ${inner})
    else()
      set(result "$<LINK_LIBRARY:${feature},${inner}>")
    endif()
  elseif(TARGET ${item})
    gemra_test_build_of(${item} result)
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# gemra_test_build_of(<lib> <out>): the build of <lib> for the test programs, made on first use: a
# shared library of the same objects, or a static one when the objects keep their symbols hidden,
# when the library belongs to the tests (it may hold GoogleTest, which must stay once in the
# program), or when one of its own links must stay static. <lib> itself when nothing it reaches
# changes.
function(gemra_test_build_of lib out)
  get_target_property(known ${lib} GEMRA_TEST_BUILD)
  if(known)
    set(${out} ${known} PARENT_SCOPE)
    return()
  endif()
  get_target_property(type ${lib} TYPE)
  get_target_property(imported ${lib} IMPORTED)
  get_target_property(aliased ${lib} ALIASED_TARGET)
  if(NOT type STREQUAL "STATIC_LIBRARY" OR imported OR aliased)
    set(${out} ${lib} PARENT_SCOPE)
    return()
  endif()

  get_target_property(visibility ${lib} CXX_VISIBILITY_PRESET)
  get_target_property(source_dir ${lib} SOURCE_DIR)
  set(shared ON)
  if(visibility STREQUAL "hidden" OR source_dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    set(shared OFF)
  endif()

  # The library's own links, mapped; those that reach no further than its interface stay private.
  get_target_property(links ${lib} LINK_LIBRARIES)
  get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  if(NOT interface)
    set(interface "")
  endif()
  set(public_links "")
  set(private_links "")
  set(changed OFF)
  foreach(item IN LISTS links)
    if(item MATCHES "^::@")   # the folder marks of target_link_libraries called from another folder
      continue()
    endif()
    gemra_test_link_item("${item}" mapped)
    if(NOT mapped STREQUAL item)
      set(changed ON)
    endif()
    if(TARGET ${mapped})
      get_target_property(mapped_type ${mapped} TYPE)
      get_target_property(mapped_imported ${mapped} IMPORTED)
      if(mapped_type STREQUAL "STATIC_LIBRARY" AND NOT mapped_imported)
        set(shared OFF)   # its objects would sit in this shared build and again beside it
      endif()
    elseif(mapped MATCHES "^\\$<LINK_LIBRARY:")
      set(shared OFF)
    endif()
    if(item IN_LIST interface)
      list(APPEND public_links "${mapped}")
    else()
      list(APPEND private_links "${mapped}")
    endif()
  endforeach()
  if(NOT shared AND NOT changed)
    set_target_properties(${lib} PROPERTIES GEMRA_TEST_BUILD ${lib})
    set(${out} ${lib} PARENT_SCOPE)
    return()
  endif()

  set(twin ${lib}_testlib)
  if(shared)
    add_library(${twin} SHARED $<TARGET_OBJECTS:${lib}>)
    set_target_properties(${twin} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
    if(NOT GEMRA_FUZZ) # clang leaves the sanitizer and coverage runtime to the program
      target_link_options(${twin} PRIVATE -Wl,-z,defs)
    endif()
  else()
    add_library(${twin} STATIC $<TARGET_OBJECTS:${lib}>)
  endif()
  set_target_properties(${twin} PROPERTIES
    OUTPUT_NAME ${lib} LINKER_LANGUAGE CXX AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    LIBRARY_OUTPUT_DIRECTORY ${GEMRA_TEST_LIB_DIR} ARCHIVE_OUTPUT_DIRECTORY ${GEMRA_TEST_LIB_DIR})
  target_link_libraries(${twin} PUBLIC ${public_links} PRIVATE ${private_links})
  foreach(prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
               INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES INTERFACE_LINK_OPTIONS INTERFACE_LINK_DIRECTORIES)
    get_target_property(value ${lib} ${prop})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${prop} "${value}")
    endif()
  endforeach()
  set_target_properties(${lib} PROPERTIES GEMRA_TEST_BUILD ${twin})
  set(${out} ${twin} PARENT_SCOPE)
endfunction()

# gemra_link_tests_shared(<folder>): every program made in <folder> and below links the test
# builds of its libraries. Plug-ins made there stand for real plug-ins and keep their static links.
function(gemra_link_tests_shared dir)
  if(NOT GEMRA_TEST_SHARED_LIBS)
    return()
  endif()
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    set(mapped_links "")
    foreach(item IN LISTS links)
      if(item MATCHES "^::@")
        list(APPEND mapped_links "${item}")
      else()
        gemra_test_link_item("${item}" mapped)
        list(APPEND mapped_links "${mapped}")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES LINK_LIBRARIES "${mapped_links}" LINK_DEPENDS_NO_SHARED ON)
  endforeach()
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    gemra_link_tests_shared(${sub})
  endforeach()
endfunction()
