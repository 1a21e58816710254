# Which way the arrows between the targets may point, checked once every target exists, so that a
# link that reaches upwards fails the configure step instead of creeping in. The link libraries of
# each checked target are written to layer-links.txt in the build folder for review.

# Every target a target reaches through its link libraries, itself excluded.
function(gemra_reached_targets target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(NOT libs)
        continue()
      endif()
      foreach(lib ${libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" lib "${lib}")
        if(TARGET ${lib} AND NOT lib IN_LIST seen)
          list(APPEND seen ${lib})
          list(APPEND todo ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# gemra_forbid_links(<target> REACHES <targets...>) fails when target reaches any of them.
function(gemra_forbid_links target)
  cmake_parse_arguments(ARG "" "" "REACHES" ${ARGN})
  gemra_reached_targets(${target} reached)
  foreach(bad ${ARG_REACHES})
    if(bad IN_LIST reached)
      message(FATAL_ERROR "Layering: ${target} must not link ${bad} (it reaches: ${reached})")
    endif()
  endforeach()
endfunction()

# The program and its window folders sit above every platform layer.
set(GEMRA_UPPER_TARGETS gemra GemraStudio)
# The engine layers run without widgets: the dialog fields and the message boxes are layers apart.
set(GEMRA_WIDGET_FREE_LAYERS gemra_com gemra_strings gemra_ini gemra_core gemra_storage gemra_numbers
    gemra_geometry gemra_cadengine gemra_tin gemra_fieldbook gemra_crs gemra_scene3d gemra_ui_core)
set(GEMRA_WIDGET_TARGETS Qt6::Widgets Qt6::OpenGLWidgets Qt6::PrintSupport Qt6::Charts gemra_ui gemra_numbers_fields)

set(report "")
foreach(layer ${GEMRA_PLATFORM_LIBS})
  gemra_forbid_links(${layer} REACHES ${GEMRA_UPPER_TARGETS})
  if(layer IN_LIST GEMRA_WIDGET_FREE_LAYERS)
    gemra_forbid_links(${layer} REACHES ${GEMRA_WIDGET_TARGETS})
  endif()
  get_target_property(libs ${layer} LINK_LIBRARIES)
  string(APPEND report "${layer}: ${libs}\n")
endforeach()
# The document layer (documents, undo commands, the project) and the part of the shell it uses run
# without windows: they reach the main window through the document hooks only.
foreach(target gemra_appcore gemra_document)
  gemra_forbid_links(${target} REACHES ${GEMRA_UPPER_TARGETS} ${GEMRA_WIDGET_TARGETS})
  get_target_property(libs ${target} LINK_LIBRARIES)
  string(APPEND report "${target}: ${libs}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/layer-links.txt "${report}")

# tools/ holds programs of their own (drdtool, instsim): the program's folders never include their
# headers, or a tool's library would quietly become part of GemraStudio. Only the tools, the tests,
# the benches and the fuzz entry points may.
set(GEMRA_PROGRAM_FOLDERS app document CmdExecutors mainwindow cad survey terrain transform cadastre
    dialogs modules docdrivers drivers platform)
foreach(dir ${GEMRA_PROGRAM_FOLDERS})
  file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(src ${layer_sources})
    file(STRINGS ${src} tool_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]tools/")
    if(tool_includes)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      message(FATAL_ERROR "Layering: ${rel} includes a header of tools/ (${tool_includes}); "
                          "move what it needs into the program's own folders")
    endif()
  endforeach()
endforeach()
