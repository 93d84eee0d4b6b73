/*
 * Answers with Qt's readable product name of the running system.
 */
#include "osinfo.h"

#include <QSysInfo>

QString GetOsInfo() {
    return QSysInfo::prettyProductName();
}
