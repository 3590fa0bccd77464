#include "recorded_page.h"

#include <cmath>

#include "pdfengine/page_transform.h"

using pdf_library::attempt;
using pdf_library::Owned;

namespace {

constexpr double kMaxPixels = 64e6;

using Device = Owned<fz_device, fz_drop_device>;

fz_matrix to_library(const QTransform& m) {
    const auto f = [](double value) { return static_cast<float>(value); };
    return {f(m.m11()), f(m.m12()), f(m.m21()), f(m.m22()), f(m.dx()), f(m.dy())};
}

/// Clockwise, from the direction in which the library shows the page's x axis.
int rotation_of(const fz_matrix& shown) {
    if (std::abs(shown.a) > std::abs(shown.b))
        return shown.a > 0 ? 0 : 180;
    return shown.b > 0 ? 90 : 270;
}

char32_t printable(char32_t code) {
    if (code < U' ')
        return U' ';
    return QChar::isSurrogate(code) || code > QChar::LastValidCodePoint ? U'\uFFFD' : code;
}

}  // namespace

PdfPageInfo read_page_info(pdf_document* document, int number) {
    PdfPageInfo info;
    attempt([&](fz_context* context) {
        pdf_obj* page = pdf_lookup_page_obj(context, document, number - 1);
        if (!pdf_is_dict(context, page))
            return;
        fz_rect box;
        fz_matrix shown;
        pdf_page_obj_transform(context, page, &box, &shown);
        info = {box.x1 - box.x0, box.y1 - box.y0, rotation_of(shown), {box.x0, box.y0}};
    });
    return info.has_size() && std::isfinite(info.width + info.height) ? info : PdfPageInfo{};
}

RecordedPage::RecordedPage(pdf_document* document, int number, const PdfPageInfo& info, fz_cookie* cookie)
    : m_info(info), m_cookie(cookie) {
    Device recorder;
    m_recorded = attempt([&](fz_context* context) {
        m_page.reset(fz_load_page(context, &document->super, number - 1));
        fz_matrix shown;
        pdf_page_transform(context, pdf_page_from_fz_page(context, m_page.get()), nullptr, &shown);
        m_to_page_space = fz_invert_matrix(shown);

        m_list.reset(fz_new_display_list(context, fz_bound_page(context, m_page.get())));
        recorder.reset(fz_new_list_device(context, m_list.get()));
        fz_run_page(context, m_page.get(), recorder.get(), fz_identity, cookie);
        fz_close_device(context, recorder.get());
    });
}

QImage RecordedPage::draw(int width, int rotation) const {
    const PageTransform transform(m_info, rotation, static_cast<double>(width) / m_info.width);
    const QSizeF size = transform.map(m_info.box()).size();
    const auto whole = [](double length) { return std::max(1, truncated(std::ceil(length - 0.001))); };
    if (static_cast<double>(whole(size.width())) * whole(size.height()) > kMaxPixels)
        return {};
    QImage image(whole(size.width()), whole(size.height()), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);

    const fz_matrix matrix = fz_concat(m_to_page_space, to_library(transform.matrix()));
    Owned<fz_pixmap, fz_drop_pixmap> pixmap;
    Device painter;
    const bool drawn = attempt([&](fz_context* context) {
        // Blue, green, red, alpha is how the image lies in memory, so the library draws straight into it.
        pixmap.reset(fz_new_pixmap_with_data(context, fz_device_bgr(context), image.width(), image.height(), nullptr, 1,
                                             static_cast<int>(image.bytesPerLine()), image.bits()));
        painter.reset(fz_new_draw_device(context, fz_identity, pixmap.get()));
        const fz_rect area = fz_rect_from_irect(fz_pixmap_bbox(context, pixmap.get()));
        fz_run_display_list(context, m_list.get(), painter.get(), matrix, area, m_cookie);
        fz_close_device(context, painter.get());
    });
    return drawn ? image : QImage();
}

std::optional<ExtractedText> RecordedPage::extract_page_text(std::u32string_view separator) const {
    Owned<fz_stext_page, fz_drop_stext_page> structure;
    Device reader;
    const bool read = attempt([&](fz_context* context) {
        structure.reset(fz_new_stext_page(context, fz_bound_display_list(context, m_list.get())));
        reader.reset(fz_new_stext_device(context, structure.get(), nullptr));
        fz_run_display_list(context, m_list.get(), reader.get(), fz_identity, fz_infinite_rect, m_cookie);
        fz_close_device(context, reader.get());
    });
    if (!read)
        return std::nullopt;

    ExtractedText result;
    for (const fz_stext_block* block = structure->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            for (const fz_stext_char* character = line->first_char; character; character = character->next) {
                result.text += printable(static_cast<char32_t>(character->c));
                result.boxes.push_back(to_page_space(fz_rect_from_quad(character->quad)));
            }
            result.text += separator;
            result.boxes.resize(result.text.size());
        }
    }
    return result;
}

std::vector<PdfLink> RecordedPage::link_annotations() const {
    const PdfLibraryLock lock;
    Owned<fz_link, fz_drop_link> first;
    attempt([&](fz_context* context) { first.reset(fz_load_links(context, m_page.get())); });

    std::vector<PdfLink> links;
    for (const fz_link* link = first.get(); link; link = link->next)
        if (link->uri)
            links.push_back({to_page_space(link->rect), link->uri});
    return links;
}

PageBox RecordedPage::to_page_space(fz_rect shown) const {
    const fz_rect box = fz_transform_rect(shown, m_to_page_space);
    return {box.x0, box.y0, box.x1, box.y1};
}
