// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny fuzz target with planted faults, for checking the fuzzing harness itself: each
// input named below sets off one kind of report, and the harness must fail the run on it
// (with an artifact where libFuzzer writes one). Any other input is harmless. Inputs are
// recognised by a hash of the whole input, so mutation cannot stumble on a fault while
// the harness checks that a clean run passes. With ZELMORA_SELFTEST_LATE set to one of the
// names, that fault fires from the 1000th input of a process on: a fault that only
// fuzzing finds, not the seeds.
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t fnv1a(const unsigned char* p, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t hashOf(const char* word) { return fnv1a(reinterpret_cast<const unsigned char*>(word), std::strlen(word)); }

volatile int g_int = INT_MAX;
char* volatile g_pointer = nullptr;
volatile char g_char = 0;

void signedOverflow(size_t size) { g_int = g_int + static_cast<int>(size); }  // UndefinedBehaviorSanitizer

void heapOverflow(size_t size) {  // AddressSanitizer
    char* p = new char[size];
    std::memset(p, 0, size);
    g_char = p[size];
    delete[] p;
}

void leak(size_t size) {  // LeakSanitizer
    g_pointer = new char[size + 100];
    g_pointer = nullptr;
}

void slow(size_t) {  // past the harness's time limit for one input
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
        g_char = static_cast<char>(g_char + 1);
}

void failedCheck(size_t) { __builtin_trap(); }  // what the targets do when a property fails

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const struct {
        uint64_t hash;
        void (*fault)(size_t);
    } faults[] = {
        {hashOf("ubsan\n"), signedOverflow}, {hashOf("asan\n"), heapOverflow}, {hashOf("leak\n"), leak},
        {hashOf("slow\n"), slow},           {hashOf("trap\n"), failedCheck},
    };
    static const char* late = std::getenv("ZELMORA_SELFTEST_LATE");
    static uint64_t lateHash = late ? hashOf((std::string(late) + '\n').c_str()) : 0;
    static unsigned inputs = 0;  // a fault that fires again when libFuzzer reruns the input
    uint64_t h = fnv1a(data, size);
    if (late && ++inputs >= 1000)
        h = lateHash;
    for (const auto& f : faults)
        if (f.hash == h)
            f.fault(size + 1);
    return 0;
}
