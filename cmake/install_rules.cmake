# Install rules shared by the top level and the tools.

# A plain `cmake --install` strips what it installs, as `--strip` does: the programs are shipped
# without symbols. CMAKE_INSTALL_DO_STRIP=0 given to the install script (cmake -P cmake_install.cmake)
# keeps them.
install(CODE [[
  if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
    set(CMAKE_INSTALL_DO_STRIP 1)
  endif()
]])

# Installs the program of `target` into the installation folder only where the folder holds no program
# of that name yet, in any letter case: an installation moved from DOS keeps the suite's own VARDO.EXE,
# PLIMSO.EXE, PICTVIEW.EXE and GALDRIMO.EXE, and a fresh one gets the stand-ins. With the option
# SUITE_INSTALL_STANDINS=ON (configured, or given to the install script: cmake
# -DSUITE_INSTALL_STANDINS=ON -P cmake_install.cmake) the stand-in replaces whatever is there.
function(suite_install_unless_present target)
  install(CODE "
    set(program \"$<TARGET_FILE:${target}>\")
    if(NOT DEFINED SUITE_INSTALL_STANDINS)
      set(SUITE_INSTALL_STANDINS \"${SUITE_INSTALL_STANDINS}\")
    endif()
    set(strip \"${CMAKE_STRIP}\")
  ")
  install(CODE [[
    get_filename_component(name "${program}" NAME)
    set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    string(TOLOWER "${name}" wanted)
    set(present "")
    file(GLOB entries LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
    foreach(entry IN LISTS entries)
      string(TOLOWER "${entry}" lower)
      if(lower STREQUAL wanted)
        set(present "${entry}")
      endif()
    endforeach()
    if(present AND NOT SUITE_INSTALL_STANDINS)
      message(STATUS "Kept: ${folder}/${present} (a program of that name is there already)")
    else()
      if(present AND NOT present STREQUAL name)
        file(REMOVE "${folder}/${present}")
      endif()
      file(INSTALL DESTINATION "${folder}" TYPE PROGRAM FILES "${program}")
      if(CMAKE_INSTALL_DO_STRIP AND strip)
        execute_process(COMMAND "${strip}" "${folder}/${name}")
      endif()
    endif()
  ]])
endfunction()
