# Reads the sections [exported] (C names) and [exported-c++] (C++ names as
# the linker sees them) of tests/api/exports.list, the one list of the
# functions libtenixapi exports, and writes from it:
#   the linker's version script (MODE map):   every listed name global, all else local;
#   a C file (MODE interposers):               for the interposition test, a definition
#                                              of every C-linkage function of the static
#                                              core that is not listed (read with nm).
#
#   cmake -DLIST=<exports.list> -DOUT=<file> -DMODE=map -P ExportsList.cmake
#   cmake -DLIST=<exports.list> -DOUT=<file> -DMODE=interposers -DNM=<nm> -DCORE=<libtenix_core.a> -P ...
#
# A section's names stand one a line; "#" starts a comment.
cmake_policy(VERSION 3.25)
file(STRINGS "${LIST}" lines)
set(section "")
set(names)
set(cxxNames)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^\\[")
    set(section "${line}")
  elseif(section STREQUAL "[exported]")
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${LIST}: \"${line}\" is not a C function name")
    endif()
    list(APPEND names "${line}")
  elseif(section STREQUAL "[exported-c++]")
    if(NOT line MATCHES "^_Z[A-Za-z0-9_]+$")
      message(FATAL_ERROR "${LIST}: \"${line}\" is not a C++ function name as the linker sees it")
    endif()
    list(APPEND cxxNames "${line}")
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${LIST}: no names under [exported]")
endif()

function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

if(MODE STREQUAL "map")
  set(text "/* Generated from ${LIST}: edit that list, not this file. */\n{\n  global:\n")
  foreach(name IN LISTS names cxxNames)
    string(APPEND text "    ${name};\n")
  endforeach()
  string(APPEND text "  local:\n    *;\n};\n")
  write_if_changed("${OUT}" "${text}")
elseif(MODE STREQUAL "interposers")
  execute_process(COMMAND "${NM}" -g --defined-only "${CORE}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${CORE} failed")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(defined)
  foreach(line IN LISTS symbols)
    # "<address> T <name>": functions only; C++ names (_Z...) and the
    # compiler's own (__...) cannot be defined by a C program.
    if(line MATCHES "^[0-9a-f]+ [TW] ([A-Za-z_][A-Za-z0-9_]*)$")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^_" AND NOT name IN_LIST names)
        list(APPEND defined "${name}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES defined)
  list(SORT defined)
  list(LENGTH defined count)
  set(text "/* Generated: every C-linkage function of the library's core that is not\n * exported, defined by the program so that any call of the library that\n * reached it would stop the program. */\n#include <stdio.h>\n#include <stdlib.h>\n\n")
  string(APPEND text "static void interposed(const char *name) {\n    fprintf(stderr, \"the library called the program's %s\\n\", name);\n    abort();\n}\n\n")
  foreach(name IN LISTS defined)
    string(APPEND text "void ${name}(void);\nvoid ${name}(void) { interposed(\"${name}\"); }\n")
  endforeach()
  string(APPEND text "\nconst int interposerCount = ${count};\n")
  write_if_changed("${OUT}" "${text}")
else()
  message(FATAL_ERROR "MODE must be map or interposers")
endif()
