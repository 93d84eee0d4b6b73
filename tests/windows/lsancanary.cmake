# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Wayland leak canary under LeakSanitizer with the project's suppressions, beside
# weston (run-weston.sh): the backing store that Qt's Wayland plugin allocated for it must
# be reported (an indirect leak: the store and its platform half point at each other), so
# the suppressions hide no leak of ours made inside that plugin.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:fast_unwind_on_malloc=0")
set(ENV{LSAN_OPTIONS} "suppressions=${SUPP}")
execute_process(COMMAND "${CANARY}" RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 77)
  message(FATAL_ERROR "the canary did not run on Wayland:\n${err}")
endif()
if(rc EQUAL 0 OR NOT err MATCHES "leak of" OR NOT err MATCHES "createPlatformBackingStore")
  message(FATAL_ERROR "the backing store the Wayland plugin made for the canary was not reported (exit ${rc}):\n${err}")
endif()
