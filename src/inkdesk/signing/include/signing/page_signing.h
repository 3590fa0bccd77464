#pragma once

#include <memory>

#include "docview/page_signing.h"

class VViewPdfCtx;

/// What signs and verifies for a page view: from a click to the signed file that the frame reopens.
std::unique_ptr<IPageSigning> make_page_signing(VViewPdfCtx& view);
