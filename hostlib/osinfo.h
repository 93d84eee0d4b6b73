#pragma once
#include <QString>

// The operating system's name as the host library reports it ("Windows Vista" on that
// system turns announcements and speech off; elsewhere the real product name).
QString GetOsInfo();
