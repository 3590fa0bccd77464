#pragma once

#include <QIcon>

/// One of the drawings in the folder icons/, by its name without the extension.
QIcon reader_icon(const char* name);
