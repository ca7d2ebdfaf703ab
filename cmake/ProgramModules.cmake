# Modules: parts that pull in a large library (Qt above all), built apart so that a program loads
# them with dlopen only when it needs them and a run without them maps none of that library.
#
# They live in a folder of the package's own below the library folder: they are no libraries
# that anything links, so not where ldconfig looks. A program finds them from its own folder by
# a relative path, the same in the build tree, whose program folders all lie one level below its
# top as bin/ lies below the prefix.
set(VFOCUS_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/vfocus/modules)
file(RELATIVE_PATH VFOCUS_MODULE_DIR_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/vfocus/modules)
cmake_path(ABSOLUTE_PATH VFOCUS_MODULE_DIR_FROM_PROGRAMS BASE_DIRECTORY ${PROJECT_BINARY_DIR}/bin
           NORMALIZE OUTPUT_VARIABLE VFOCUS_MODULE_BUILD_DIR)

# vfocus_add_module(TARGET NAME SOURCES...): the module NAME.so, built into the module folder of
# the build tree and installed into the package's. modules::loadEntry (modules/) loads it.
function(vfocus_add_module target name)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
                                             LIBRARY_OUTPUT_DIRECTORY ${VFOCUS_MODULE_BUILD_DIR})
  install(TARGETS ${target} LIBRARY DESTINATION ${VFOCUS_MODULE_DIR})
  # Its entry keeps exceptions on its own side with modules::withErrorText.
  target_link_libraries(${target} PRIVATE vfocus_modules)
endfunction()
