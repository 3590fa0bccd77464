#pragma once

#include <QRect>
#include <optional>

#include "docview/page_signing.h"
#include "framework/sign_request.h"

class CDispMode;
class QPainter;

// Sign fields and signatures as they lie on the pages. Painters are in layout space.

/// Nothing when the page is not laid out or has no size.
std::optional<QRect> map_pdf_rect_to_wnd(const CDispMode& display, int page, const PageBox& box);
/// The same for many boxes of one page; each is empty when the page cannot be mapped.
std::vector<QRect> map_pdf_rects_to_wnd(const CDispMode& display, int page, const std::vector<PageBox>& boxes);
std::optional<QRect> sign_field_rect(const CDispMode& display, const SignRequest& request, int index);

/// The index of the first one that holds the point, edges included, or -1.
int sign_field_at(const SignRequest& request, int page, PagePoint point);
int HitTestSignature(const std::vector<SignatureMark>& signatures, int page, PagePoint point);

void paint_sign_fields(QPainter& painter, const CDispMode& display, const SignRequest& request, bool as_picture);

/// A black bar across each signature that has failed verification.
void paint_invalid_border(QPainter& painter, const CDispMode& display, const std::vector<SignatureMark>& signatures);
