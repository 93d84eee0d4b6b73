// SPDX-License-Identifier: GPL-3.0-or-later
// A leak the sanitizer suppressions must not hide: a MeCab tagger of ours, opened on the
// real dictionary and never destroyed. Run under LeakSanitizer with tests/lsan.supp, it
// must be reported (tests/sound/lsancanary.cmake).
#include <mecab.h>

#include <cstdio>
#include <vector>

int main() {
    std::vector<const char*> args = {"mecab", "-d", ZELMORA_MECAB_DICDIR};
    mecab_t* tagger = mecab_new(static_cast<int>(args.size()), const_cast<char**>(args.data()));
    if (!tagger) {
        std::fputs("no MeCab dictionary at " ZELMORA_MECAB_DICDIR "\n", stderr);
        return 77;
    }
    tagger = nullptr;  // the tagger is lost here, never destroyed
    return 0;
}
