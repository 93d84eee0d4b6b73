/*
 * Holds the one process-wide option object, built with its defaults on first use.
 */
#include "optionvalues.h"

OptionValues& optionValues() {
    static OptionValues instance;
    return instance;
}
