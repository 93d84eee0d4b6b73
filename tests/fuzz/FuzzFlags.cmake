# SPDX-License-Identifier: GPL-3.0-or-later
# The compile and link flags of every fuzz target, in one place: the fuzzing build and the
# harness check of the normal test suite both use them. Every sanitizer report stops the
# run (no UndefinedBehaviorSanitizer check recovers), so libFuzzer writes the input out.
set(ZELMORA_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
