# SPDX-License-Identifier: GPL-3.0-or-later
# A generated manual page: it exists, has its sections, and groff formats it (UTF-8 input
# through preconv) with every warning on and none given.
if(NOT EXISTS ${PAGE})
  message(FATAL_ERROR "${PAGE}: not made")
endif()
file(READ ${PAGE} text)
foreach(section NAME DESCRIPTION EXAMPLES FILES "SEE ALSO")
  if(NOT text MATCHES "\n\\.SH \"?${section}\"?\n")
    message(FATAL_ERROR "${PAGE}: no ${section} section")
  endif()
endforeach()
foreach(option help version)
  string(FIND "${text}" "\\-\\-${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE}: --${option} is not described")
  endif()
endforeach()
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff: ${rc}\n${warnings}")
endif()
