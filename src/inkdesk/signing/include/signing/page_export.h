#pragma once

#include <functional>

#include "framework/sign_request.h"

/// How the pages are shown at the moment. They are exported at that size.
struct ShownPages {
    /// In pixels, of the page before any rotation.
    std::function<int(int page)> width;
    int view_rotation = 0;
};

/// When the parameter GetPDFImage asks for it, renders the signed file as a JPEG for each page or as one TIFF, in place
/// of the request's earlier export. Failures are only logged; only what was really written is recorded.
void ExportPageToImage(const platform::Path& signed_file, const platform::Path& document, const ShownPages& pages,
                       const AppConfig& config, SignRequest& request);
