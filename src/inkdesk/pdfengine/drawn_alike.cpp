#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "common/log.h"
#include "form_values.h"
#include "pdfengine/pdf_engine.h"

using pdf_library::attempt;
using pdf_library::Owned;

namespace {

using Document = Owned<pdf_document, pdf_drop_document>;
using Page = Owned<fz_page, fz_drop_page>;
using Pixmap = Owned<fz_pixmap, fz_drop_pixmap>;

/// The document as the reader shows it.
Document opened(ByteView content) {
    Owned<fz_stream, fz_drop_stream> stream;
    Document pdf;
    attempt([&](fz_context* context) {
        stream.reset(fz_open_memory(context, content.data(), content.size()));
        pdf.reset(pdf_open_document_with_stream(context, stream.get()));
    });
    if (pdf)
        draw_fields_from_values(pdf.get());
    return pdf;
}

/// An annotation is known by its object number; those written straight into the page's list (number 0), by their
/// order there, which no permitted update changes. What it draws is kept as its place, its size and a digest of its
/// pixels.
struct Drawn {
    int number;
    int ordinal;
    std::optional<std::array<int, 5>> frame;  // x, y, width, height, components; none when it draws nothing
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    bool unreadable = false;

    bool is(const Drawn& other) const { return number == other.number && ordinal == other.ordinal; }
    bool looks_like(const Drawn& other) const {
        return !unreadable && !other.unreadable && frame == other.frame && digest == other.digest;
    }
};

/// A drawing that cannot be summed up is like no other.
void keep_drawing(Drawn& drawn, const fz_pixmap* picture) {
    if (!picture)
        return;
    drawn.frame = {picture->x, picture->y, picture->w, picture->h, picture->n};
    const size_t row = static_cast<size_t>(picture->w) * picture->n;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool summed = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1;
    for (int y = 0; summed && y < picture->h; ++y)
        summed =
            EVP_DigestUpdate(digest.get(), picture->samples + static_cast<ptrdiff_t>(y) * picture->stride, row) == 1;
    drawn.unreadable = !summed || EVP_DigestFinal_ex(digest.get(), drawn.digest.data(), nullptr) != 1;
}

/// Each annotation of the page that is no signature widget, by its object number, drawn alone. A signature
/// widget is left out: a later signer may fill an empty one, and signatures are judged on their own.
std::optional<std::vector<Drawn>> annotations_drawn(pdf_document* pdf, int index) {
    Page page;
    std::vector<pdf_annot*> annotations;
    const bool loaded = attempt([&](fz_context* context) {
        page.reset(&pdf_load_page(context, pdf, index)->super);
        pdf_page* own = pdf_page_from_fz_page(context, page.get());
        for (pdf_annot* annotation = pdf_first_annot(context, own); annotation;
             annotation = pdf_next_annot(context, annotation))
            annotations.push_back(annotation);
        for (pdf_annot* widget = pdf_first_widget(context, own); widget; widget = pdf_next_widget(context, widget)) {
            if (pdf_widget_type(context, widget) != PDF_WIDGET_TYPE_SIGNATURE)
                annotations.push_back(widget);
        }
    });
    if (!loaded)
        return std::nullopt;
    std::vector<Drawn> drawn;
    for (pdf_annot* annotation : annotations) {
        Drawn one{};
        Pixmap picture;
        if (!attempt([&](fz_context* context) {
                one.number = pdf_to_num(context, pdf_annot_obj(context, annotation));
                picture.reset(
                    pdf_new_pixmap_from_annot(context, annotation, fz_identity, fz_device_rgb(context), nullptr, 0));
            }))
            return std::nullopt;
        keep_drawing(one, picture.get());
        one.ordinal = static_cast<int>(std::ranges::count(drawn, one.number, &Drawn::number));
        drawn.push_back(std::move(one));
    }
    return drawn;
}

int page_count(pdf_document* pdf) {
    int count = -1;
    attempt([&](fz_context* context) { count = pdf_count_pages(context, pdf); });
    return count;
}

}  // namespace

struct DrawnAnnotations::Now {
    Document pdf;
    int pages = -1;
    std::map<int, std::optional<std::vector<Drawn>>> drawn;  // by page, as they are asked for
};

DrawnAnnotations::DrawnAnnotations(ByteView content) : m_content(content), m_now(std::make_unique<Now>()) {}

DrawnAnnotations::~DrawnAnnotations() = default;

bool DrawnAnnotations::are_alike_since(int64_t signed_end) {
    if (signed_end <= 0 || static_cast<size_t>(signed_end) > m_content.size())
        return false;
    if (!m_now->pdf) {
        m_now->pdf = opened(m_content);
        if (m_now->pdf)
            m_now->pages = page_count(m_now->pdf.get());
    }
    const Document before = opened(m_content.first(static_cast<size_t>(signed_end)));
    if (!before || !m_now->pdf)
        return false;
    const int pages = page_count(before.get());
    if (pages < 0 || m_now->pages < pages)
        return false;
    for (int index = 0; index < pages; ++index) {
        const auto was = annotations_drawn(before.get(), index);
        if (!m_now->drawn.contains(index))
            m_now->drawn[index] = annotations_drawn(m_now->pdf.get(), index);
        const auto& is = m_now->drawn.at(index);
        if (!was || !is)
            return false;
        for (const Drawn& old : *was) {
            const auto now = std::ranges::find_if(*is, [&](const Drawn& one) { return one.is(old); });
            if (now == is->end() || !old.looks_like(*now)) {
                QZ_LOG(kError) << "an earlier annotation is drawn otherwise now: page " << index + 1 << ", object "
                               << old.number;
                return false;
            }
        }
    }
    return true;
}

bool draws_earlier_annotations_alike(ByteView content, int64_t signed_end) {
    return DrawnAnnotations(content).are_alike_since(signed_end);
}
