# The rooms of src/ and tools/ and what each may include (cmake -DSOURCE_DIR=... -P check_layers.cmake, run
# as the test Layers.IncludesGoOnlyDown). An include of a room that is not listed for the including file's
# room fails it, naming the file, the line and the include. Tests (*_test.cpp) may include anything.
#
#   platform/dos        the MS-DOS services: the DOS file services, paths and short names, the command
#                       interpreter, the screen, the clock, MS-DOS programs; over the host's primitives
#   platform/services   program-level services: the installation lock, the fault layer, what the check
#                       asks of the host, the start of a program (the one place that builds the host's objects)
#   platform/host       the host's system calls, each *_posix / *_windows twin: it implements the interfaces
#                       of the two rooms above, and nothing outside it includes it
#   common              what both programs share: text records, number text, folders, parameters
#   import/blocks       the instruction-set bits of the scans that read many bytes at a time
#   import/archive      the cut archive: its scan, its end and end mark, the journal, the append
#   import/stages       the seven processing stages: each reads its file and writes its file
#   import/transfer     the stick transfer: the listing, the export, the drawings
#   import/check        the installation check (kestul --check): its items, the host it asks, the printing
#   import              the import cycle over the rooms above, the registration, the log
#   upgrade             the upgrade program
#   tools               the helper programs (their own folders, and the archive's room)
cmake_minimum_required(VERSION 3.20)

set(allowed_platform/dos "platform/dos")
set(allowed_platform/services "platform/dos;platform/services")
set(allowed_platform/host "platform/dos;platform/services;platform/host")
set(allowed_common "platform/dos;platform/services;common")
set(allowed_import/blocks "import/blocks")
set(allowed_import/archive "platform/dos;common;import/blocks;import/archive")
# The stages read their inputs ahead on a thread where the process has more than one processor.
set(allowed_import/stages "platform/dos;common;import/blocks;import/stages;platform/services/processors.h")
# The transfer shows the import's messages and works in its context (two headers of the import's own).
set(allowed_import/transfer
    "platform/dos;platform/services;common;import/stages;import/transfer;import/context.h;import/message_texts.h")
set(allowed_import/check "platform/dos;platform/services;common;import/archive;import/check")
set(allowed_import
    "platform/dos;platform/services;common;import/blocks;import/archive;import/stages;import/transfer;import/check;import")
set(allowed_upgrade "platform/dos;platform/services;common;upgrade")
set(allowed_tools "platform/dos;platform/services;common;import/archive;tools")

# The room of a path inside the tree ("src/import/stages/x.h" -> "import/stages"), or of an include ("import/x.h").
function(room_of path out)
  string(REGEX REPLACE "^src/" "" path "${path}")
  foreach(room platform/dos platform/services platform/host import/blocks import/archive import/stages
          import/transfer import/check import common upgrade)
    if(path MATCHES "^${room}/")
      set(${out} "${room}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(path MATCHES "^tools/")
    set(${out} "tools" PARENT_SCOPE)
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.inc"
     "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")
list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
set(faults 0)
set(checked 0)
foreach(source IN LISTS sources)
  room_of("${source}" room)
  if(room STREQUAL "")
    continue()
  endif()
  set(allowed "${allowed_${room}}")
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
    room_of("${included}" target)
    if(target STREQUAL "")
      # A tool's own header ("archive_csv/csv_export.h"), a library's, or a file beside the source.
      if(room STREQUAL "tools" OR NOT included MATCHES "/")
        continue()
      endif()
      set(target "${included}")
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT target IN_LIST allowed AND NOT included IN_LIST allowed)
      message(SEND_ERROR "${source}: #include \"${included}\": the room ${room} may not include ${target}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) go up a layer (cmake/check_layers.cmake lists what each room may include)")
endif()
list(LENGTH sources files)
message(STATUS "${checked} includes of the tree's ${files} files checked: none goes up a layer")
