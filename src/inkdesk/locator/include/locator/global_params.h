#pragma once

#include "platform/file.h"

/// What the keyword locator's calls answer. The numbers are those of the signature library's text-search errors.
enum LocatorCode : int {
    kLocatorOk = 0,
    kLocatorConfigUnreadable = 501,
    kLocatorCopyForbidden = 502,
    kLocatorOpenFailed = 503,
    kLocatorNoDocument = 504,
    kLocatorNotFound = 505,
    kLocatorOnlyAcrossLines = 507,
    kLocatorKeywordTooLong = 508,
    kLocatorKeywordEmpty = 509,
    kLocatorNoFolder = 510,
    kLocatorConfigMissing = 511,
    kLocatorNoGlobalParams = 512,
    kLocatorNoEncoding = 513,
    kLocatorIndexTooLarge = 514,
    kLocatorIndexNegative = 515,
    kLocatorFirstPageZero = 516,
    kLocatorFirstPageTooLarge = 517,
    kLocatorLastPageTooLarge = 518,
    kLocatorPagesReversed = 519,
    kLocatorTooFewHits = 520,
};

/// Makes the process-wide parameters that every search needs. "textlocator.rc" must lie in the folder or in the one
/// above it. Does nothing when they exist.
LocatorCode create_global_params(const platform::Path& folder);

/// Loads the GBK table. Without it searches run, but find nothing.
LocatorCode init_global_params();

/// Call it when no TextLocator is left. Safe when the parameters were never made.
void free_global_params();
