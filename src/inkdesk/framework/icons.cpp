/*
 * Builds icons from resource paths: "expand" gives :/icons/expand.svg.
 */
#include "framework/icons.h"

QIcon reader_icon(const char* name) {
    return QIcon(QString(":/icons/%1.svg").arg(name));
}
