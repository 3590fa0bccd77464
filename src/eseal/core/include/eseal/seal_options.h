#pragma once

#include "eseal/seal_ui.h"

namespace eseal {

/// The user's sealing options. Reading them changes only those that are stored, so the values that a caller has put
/// here beforehand are its defaults.
struct SealOptions {
    int bSignPicInfo = 0;
    int bSignFontColor = 1;
    int bSignFontSize = 0;
    /// Non-zero: a managed seal is checked at the address in its seal file. Zero: at `sWSURL`.
    int bUseWSURLDefault = 1;
    int bSignSupportMemo = 0;
    int bSignSupportSelect = 0;
    int bSignSupportCell = 0;
    std::string sWSURL;
};

/// Read the options through libStampCore2.so: the first four and the address, or all of them.
/// 1 when an address is stored, 0 when none is, and -1, after a box, when the library cannot be used.
int CallReadOptions(SealUi& ui, SealOptions& options);
int CallReadOptionsAdv(SealUi& ui, SealOptions& options);

}  // namespace eseal
