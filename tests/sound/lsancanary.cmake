# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the leak canary under LeakSanitizer with the project's suppressions: its tagger
# must be reported as leaked, so the suppressions hide no leak of ours.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:fast_unwind_on_malloc=0")
set(ENV{LSAN_OPTIONS} "suppressions=${SUPP}")
execute_process(COMMAND "${CANARY}" RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 77)
  message(FATAL_ERROR "the canary found no MeCab dictionary:\n${err}")
endif()
if(rc EQUAL 0 OR NOT err MATCHES "Direct leak" OR NOT err MATCHES "mecab_new")
  message(FATAL_ERROR "the canary's leaked tagger was not reported (exit ${rc}):\n${err}")
endif()
