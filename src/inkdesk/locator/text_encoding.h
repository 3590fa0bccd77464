#pragma once

class UnicodeMap;

namespace locator {

bool has_global_params();

/// The table from Unicode to GBK; null until `init_global_params` has succeeded.
const UnicodeMap* text_encoding();

}  // namespace locator
