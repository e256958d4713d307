# Makes the driver's export files from the one export list
# (src/driver/exports.list) at configure time:
#   vorize.def          the module definition of Vorize.dll (names, ordinals,
#                       the decorated __stdcall names they stand for);
#   vorize.map          the version script of libvorize.so;
#   vorize_exports.inc  one VZ_EXPORT(name, ordinal, argument_bytes) per entry
#                       point, for the tests and hosts that check the list.
# Sets VORIZE_EXPORT_DEF, VORIZE_EXPORT_MAP and VORIZE_EXPORT_INCLUDE_DIR.

# Written only when changed, so that a plain reconfigure relinks nothing.
function(vorize_write_if_changed path content)
  file(WRITE ${path}.tmp "${content}")
  configure_file(${path}.tmp ${path} COPYONLY)
  file(REMOVE ${path}.tmp)
endfunction()

function(vorize_generate_exports list_file out_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(def "LIBRARY Vorize\nEXPORTS\n")
  set(map "/* Only the entry points leave the library. */\n{\n  global:\n")
  set(inc "")
  set(expected 1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES
       "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]*$")
      message(FATAL_ERROR "${list_file}: not 'name ordinal bytes': ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(ordinal ${CMAKE_MATCH_2})
    set(bytes ${CMAKE_MATCH_3})
    if(NOT ordinal EQUAL expected)
      message(FATAL_ERROR "${list_file}: ${name} has ordinal ${ordinal}, "
                          "expected ${expected} (ordinals run from 1 in order)")
    endif()
    math(EXPR expected "${expected} + 1")
    string(APPEND def "    ${name} = ${name}@${bytes} @${ordinal}\n")
    string(APPEND map "    ${name};\n")
    string(APPEND inc "VZ_EXPORT(${name}, ${ordinal}, ${bytes})\n")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")
  set(note "generated from ${list_file}")
  vorize_write_if_changed(${out_dir}/vorize.def "; ${note}\n${def}")
  vorize_write_if_changed(${out_dir}/vorize.map "/* ${note} */\n${map}")
  vorize_write_if_changed(${out_dir}/vorize_exports.inc "/* ${note} */\n${inc}")
  set(VORIZE_EXPORT_DEF ${out_dir}/vorize.def PARENT_SCOPE)
  set(VORIZE_EXPORT_MAP ${out_dir}/vorize.map PARENT_SCOPE)
  set(VORIZE_EXPORT_INCLUDE_DIR ${out_dir} PARENT_SCOPE)
endfunction()
