// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog "オプション" as the core uses it: its load step, restoring stored
// option values through it (its plugin page shows the stored plugin), and opening it.
// The values themselves are the simulation's; the dialog writes every change through.

#include "optionvalues.h"

class OptionsPort {
public:
    virtual ~OptionsPort() = default;
    // The dialog's load step; runs once, whenever first asked for.
    virtual void Form_Load() = 0;
    // Restores the stored values field by field as if the user had set them; asks for the
    // backlight mode to be applied again after the panel fields, and ends with SetPlgin.
    virtual void SetOptionInfo(const OptionValues& stored) = 0;
    // Opens the dialog and returns when "OK" closed it.
    virtual void exec() = 0;
};
