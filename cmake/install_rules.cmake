# Install rules shared by the top level and the tools. Three ways out of a build:
#
#   cmake --install build --prefix /srv/shop   an installation folder at the prefix, laid out by the
#                                              freshly built kestul-setup (tools/setup), which adopts an
#                                              installation there in any letter case
#   cmake --install build --component release  the import and the upgrade program, for scripts/release.sh
#   cpack (in the build folder)                the package: a .deb on Linux, a .zip for Windows; its
#                                              files are the component "package"
#
# A plain `cmake --install` strips what it lays out, as `--strip` does: the programs are shipped
# without symbols. CMAKE_INSTALL_DO_STRIP=0 given to the install script (cmake -P cmake_install.cmake)
# keeps them.
install(CODE [[
  if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
    set(CMAKE_INSTALL_DO_STRIP 1)
  endif()
]])

# Where the package puts the programs: a folder of their own with links on the PATH, or the .zip's
# top folder.
if(WIN32)
  set(SUITE_PACKAGE_PROGRAM_DIR .)
else()
  set(SUITE_PACKAGE_PROGRAM_DIR lib/kestul)
endif()

# suite_program(<target> [INSTALLATION] [COMMAND NAME <what it does, in one line>])
#   Every program of the suite goes into the package's program folder.
#   INSTALLATION  it is part of every installation folder: kestul-setup lays it in (the import program,
#                 the stand-ins of the suite's programs, the drawing converter)
#   COMMAND       the package puts it on the PATH (a link in /usr/bin) with a manual page, which
#                 help2man makes from its --help at build time; NAME is the page's one-line summary
function(suite_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INSTALLATION;COMMAND" "NAME" "")
  install(TARGETS ${target} RUNTIME DESTINATION ${SUITE_PACKAGE_PROGRAM_DIR} COMPONENT package EXCLUDE_FROM_ALL)
  if(arg_INSTALLATION)
    set_property(GLOBAL APPEND PROPERTY SUITE_INSTALLATION_PROGRAMS ${target})
  endif()
  if(arg_COMMAND)
    set_property(GLOBAL APPEND PROPERTY SUITE_COMMANDS ${target})
    set_property(TARGET ${target} PROPERTY SUITE_MANUAL_NAME "${arg_NAME}")
  endif()
endfunction()

# The command name of a program: its file name without a Windows suffix.
function(suite_command_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Called once, after every program is known.
function(suite_finish_install_rules)
  get_property(installation_programs GLOBAL PROPERTY SUITE_INSTALLATION_PROGRAMS)
  get_property(commands GLOBAL PROPERTY SUITE_COMMANDS)
  set(template ${PROJECT_SOURCE_DIR}/install/parambas.dat)

  # --- The installation folder at the prefix (the default component).
  set(program_files)
  foreach(target IN LISTS installation_programs)
    list(APPEND program_files "$<TARGET_FILE:${target}>")
  endforeach()
  install(CODE "
    set(installation_programs \"${program_files}\")
    set(parameter_template \"${template}\")
    set(setup \"$<TARGET_FILE:kestul_setup>\")
    set(stage \"${CMAKE_CURRENT_BINARY_DIR}/installation-programs\")
    set(strip \"${CMAKE_STRIP}\")
    set(cross_compiling \"${CMAKE_CROSSCOMPILING}\")
    if(NOT DEFINED SUITE_INSTALL_STANDINS)
      set(SUITE_INSTALL_STANDINS \"${SUITE_INSTALL_STANDINS}\")
    endif()
  ")
  install(CODE [[
    if(cross_compiling)
      message(FATAL_ERROR "A cross build lays out no installation folder here: make the .zip (cpack) and run "
                          "kestul-setup.exe from it on Windows, or install the component release")
    endif()
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
      message(FATAL_ERROR "An installation folder is laid out where it is to stay, and path.dat names it: "
                          "give the folder as the prefix, without DESTDIR (cpack makes the package)")
    endif()
    # The programs as they are to be installed (stripped unless told otherwise), beside the template,
    # in a folder of this prefix's own: installs into other prefixes may run at the same time.
    string(MD5 prefix_tag "${CMAKE_INSTALL_PREFIX}")
    set(stage "${stage}/${prefix_tag}")
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}")
    file(COPY ${installation_programs} "${parameter_template}" DESTINATION "${stage}")
    if(CMAKE_INSTALL_DO_STRIP AND strip)
      foreach(program IN LISTS installation_programs)
        get_filename_component(name "${program}" NAME)
        execute_process(COMMAND "${strip}" "${stage}/${name}" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR "could not strip ${stage}/${name}")
        endif()
      endforeach()
    endif()
    set(replace)
    if(SUITE_INSTALL_STANDINS)
      set(replace --replace-standins)
    endif()
    execute_process(COMMAND "${setup}" ${replace} --from "${stage}" "${CMAKE_INSTALL_PREFIX}" RESULT_VARIABLE laid_out)
    file(REMOVE_RECURSE "${stage}")
    if(NOT laid_out EQUAL 0)
      message(FATAL_ERROR "kestul-setup could not lay out ${CMAKE_INSTALL_PREFIX} (above)")
    endif()
  ]])

  # --- The package (the component "package"; every program is in it through suite_program).
  install(FILES ${template} DESTINATION ${SUITE_PACKAGE_PROGRAM_DIR} COMPONENT package EXCLUDE_FROM_ALL)
  if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT package EXCLUDE_FROM_ALL)
    return()
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kestul COMPONENT package EXCLUDE_FROM_ALL)
  set(names)
  foreach(target IN LISTS commands)
    suite_command_name(${target} name)
    list(APPEND names ${name})
  endforeach()
  install(CODE "set(commands \"${names}\")
                set(program_dir \"${SUITE_PACKAGE_PROGRAM_DIR}\")" COMPONENT package EXCLUDE_FROM_ALL)
  install(CODE [[
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
    foreach(name IN LISTS commands)
      file(CREATE_LINK "../${program_dir}/${name}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${name}" SYMBOLIC)
    endforeach()
  ]] COMPONENT package EXCLUDE_FROM_ALL)

  # The manual pages, made by help2man from each command's --help (no second copy of the text).
  find_program(SUITE_HELP2MAN help2man)
  find_program(SUITE_GZIP gzip)
  if(CMAKE_CROSSCOMPILING OR NOT SUITE_HELP2MAN OR NOT SUITE_GZIP)
    message(STATUS "No manual pages: they need help2man and gzip (apt-get install help2man)")
    return()
  endif()
  set(manual_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(pages)
  foreach(target IN LISTS commands)
    suite_command_name(${target} name)
    get_target_property(summary ${target} SUITE_MANUAL_NAME)
    set(page ${manual_dir}/${name}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${manual_dir}
      COMMAND ${SUITE_HELP2MAN} --no-info --section=1 --version-string=${SUITE_VERSION} "--name=${summary}"
              --output=${page} $<TARGET_FILE:${target}>
      COMMAND ${SUITE_GZIP} -9nkf ${page}
      DEPENDS ${target}
      COMMENT "Manual page ${name}(1)"
      VERBATIM)
    list(APPEND pages ${page} ${page}.gz)
    install(FILES ${page}.gz DESTINATION share/man/man1 COMPONENT package EXCLUDE_FROM_ALL)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${pages})
  set(SUITE_MANUAL_DIR ${manual_dir} PARENT_SCOPE)
endfunction()

# The package itself, made by `cpack` in the build folder: on Linux a .deb (package kestul) that puts
# the programs into /usr/lib/kestul, links the commands into /usr/bin, and carries the manual pages and
# the README; for Windows a .zip of the programs, the template and the README. Neither touches an
# installation folder: kestul-setup lays those out, and removing the package leaves them as they are.
function(suite_package)
  set(CPACK_PACKAGE_NAME kestul)
  set(CPACK_PACKAGE_VERSION "${SUITE_VERSION}")
  set(CPACK_PACKAGE_VENDOR "the kestul suite")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "import of cutting optimizations into the suite's cut archive, and its upgrade")
  set(CPACK_PACKAGE_DESCRIPTION "kestul imports the cutting optimizations from the stick into an installation's \
cut archive and starts the suite's main application; sorpa043 installs a new release of it; kestul-setup lays out \
an installation folder, or adopts one copied from MS-DOS. With the stand-ins of the suite's programs, the drawing \
converter and the tools archive_csv, sample_export and sample_drawings.")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")
  set(CPACK_STRIP_FILES ON)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "kestul-${SUITE_VERSION}-windows-x86_64")
  else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The kestul suite's maintainers <root@localhost>")
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps names what the tools link (libstb0, libstdc++6)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")  # behind the summary line
  endif()
  include(CPack)
endfunction()
