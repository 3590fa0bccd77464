#include <algorithm>
#include <cstring>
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
/// order there, which no permitted update changes.
struct Drawn {
    int number;
    int ordinal;
    Pixmap picture;

    bool is(const Drawn& other) const { return number == other.number && ordinal == other.ordinal; }
};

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
        if (!attempt([&](fz_context* context) {
                one.number = pdf_to_num(context, pdf_annot_obj(context, annotation));
                one.picture.reset(
                    pdf_new_pixmap_from_annot(context, annotation, fz_identity, fz_device_rgb(context), nullptr, 0));
            }))
            return std::nullopt;
        one.ordinal = static_cast<int>(std::ranges::count(drawn, one.number, &Drawn::number));
        drawn.push_back(std::move(one));
    }
    return drawn;
}

bool are_alike(fz_pixmap* one, fz_pixmap* other) {
    if (!one || !other)
        return one == other;
    return one->x == other->x && one->y == other->y && one->w == other->w && one->h == other->h && one->n == other->n &&
           one->stride == other->stride &&
           std::memcmp(one->samples, other->samples, static_cast<size_t>(one->stride) * one->h) == 0;
}

int page_count(pdf_document* pdf) {
    int count = -1;
    attempt([&](fz_context* context) { count = pdf_count_pages(context, pdf); });
    return count;
}

}  // namespace

bool draws_earlier_annotations_alike(ByteView content, int64_t signed_end) {
    if (signed_end <= 0 || static_cast<size_t>(signed_end) > content.size())
        return false;
    const Document before = opened(content.first(static_cast<size_t>(signed_end)));
    const Document after = opened(content);
    if (!before || !after)
        return false;
    const int pages = page_count(before.get());
    if (pages < 0 || page_count(after.get()) < pages)
        return false;
    for (int index = 0; index < pages; ++index) {
        const auto was = annotations_drawn(before.get(), index);
        const auto is = annotations_drawn(after.get(), index);
        if (!was || !is)
            return false;
        for (const Drawn& old : *was) {
            const auto now = std::ranges::find_if(*is, [&](const Drawn& one) { return one.is(old); });
            if (now == is->end() || !are_alike(old.picture.get(), now->picture.get())) {
                QZ_LOG(kError) << "an earlier annotation is drawn otherwise now: page " << index + 1 << ", object "
                               << old.number;
                return false;
            }
        }
    }
    return true;
}
