# The layering, checked when the build is configured: dependencies point one way, programs on
# top. A library under src/ links no target of programs/, so no library can include a program's
# header (a target sees the headers only of what it links), and a program's parts library
# exports only its include/ folder.

# Every target made in DIR and the folders below it.
function(vfocus_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vfocus_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vfocus_check_layering)
  vfocus_targets_below(${PROJECT_SOURCE_DIR}/src libraries)
  vfocus_targets_below(${PROJECT_SOURCE_DIR}/programs programs)
  foreach(library ${libraries})
    get_target_property(type ${library} TYPE)
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(named ${library} ${property})
      if(named)
        list(APPEND links ${named})
      endif()
    endforeach()
    foreach(link ${links})
      if(link IN_LIST programs)
        message(FATAL_ERROR "the library ${library} links ${link}, a program's target: move what "
                            "it needs into a library under src/")
      endif()
    endforeach()
  endforeach()
  foreach(program ${programs})
    get_target_property(type ${program} TYPE)
    if(NOT type MATCHES "LIBRARY$")
      continue()
    endif()
    get_target_property(exported ${program} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder ${exported})
      if(NOT folder MATCHES "/include>?$")
        message(FATAL_ERROR "${program} exports ${folder}: a program's parts export only "
                            "their include/ folder")
      endif()
    endforeach()
  endforeach()
endfunction()
