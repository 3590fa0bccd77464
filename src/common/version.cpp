/*
 * Returns the build's SUITE_VERSION as a view of the text.
 */
#include "common/version.h"

std::string_view get_file_version_text() {
    return SUITE_VERSION;
}
