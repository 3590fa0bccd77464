#include "form_values.h"

#include <array>
#include <set>
#include <vector>

using pdf_library::attempt;
using pdf_library::Owned;

namespace {

/// A check box or radio button shows the state that its field's value names, when its appearance has that state,
/// and is off otherwise, with a mark drawn from scratch. Its stored /AS, and what its stored appearance draws for
/// that state, may say anything else.
void show_state_of_value(fz_context* context, pdf_annot* widget) {
    pdf_obj* object = pdf_annot_obj(context, widget);
    pdf_obj* value = pdf_dict_get_inheritable(context, object, PDF_NAME(V));
    pdf_obj* states = pdf_dict_getp(context, object, "AP/N");
    pdf_obj* shown = PDF_NAME(Off);
    for (int i = 0; i < pdf_dict_len(context, states); ++i) {
        pdf_obj* state = pdf_dict_get_key(context, states, i);
        if (pdf_is_name(context, value) && pdf_name_eq(context, state, value) && !pdf_name_eq(context, state, shown))
            shown = state;
    }
    pdf_dict_put(context, object, PDF_NAME(AS), shown);
    pdf_annot_request_resynthesis(context, widget);
    pdf_update_annot(context, widget);
}

/// A push button shows its caption (/MK /CA), centred in the font of its /DA, on its background and in its border.
/// The library draws no push button; it draws a one-line text field so, and the widget is given back its own entries
/// afterwards.
void show_caption(fz_context* context, pdf_annot* widget) {
    pdf_obj* object = pdf_annot_obj(context, widget);
    const std::array<pdf_obj*, 5> keys = {PDF_NAME(FT), PDF_NAME(V), PDF_NAME(Q), PDF_NAME(Ff), PDF_NAME(MaxLen)};
    std::array<pdf_obj*, keys.size()> own{};
    for (size_t i = 0; i < keys.size(); ++i)
        own[i] = pdf_keep_obj(context, pdf_dict_get(context, object, keys[i]));
    fz_try(context) {
        pdf_obj* caption = pdf_dict_get(context, pdf_dict_get(context, object, PDF_NAME(MK)), PDF_NAME(CA));
        pdf_dict_put(context, object, PDF_NAME(FT), PDF_NAME(Tx));
        pdf_dict_put_text_string(context, object, PDF_NAME(V), pdf_to_text_string(context, caption));
        pdf_dict_put_int(context, object, PDF_NAME(Q), 1);
        pdf_dict_put_int(context, object, PDF_NAME(Ff), 0);
        pdf_dict_put(context, object, PDF_NAME(MaxLen), PDF_NULL);
        pdf_annot_request_resynthesis(context, widget);
        pdf_update_annot(context, widget);
    }
    fz_always(context) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (own[i])
                pdf_dict_put_drop(context, object, keys[i], own[i]);
            else
                pdf_dict_del(context, object, keys[i]);
        }
    }
    fz_catch(context) {
        fz_rethrow(context);
    }
}

void draw_from_value(fz_context* context, pdf_annot* widget, bool needs_appearances) {
    const enum pdf_widget_type type = pdf_widget_type(context, widget);
    // Readers draw a push button that has no appearance from its caption too.
    if (type == PDF_WIDGET_TYPE_BUTTON &&
        (needs_appearances || !pdf_dict_getp(context, pdf_annot_obj(context, widget), "AP/N")))
        show_caption(context, widget);
    if (!needs_appearances)
        return;
    if (type == PDF_WIDGET_TYPE_TEXT || type == PDF_WIDGET_TYPE_COMBOBOX || type == PDF_WIDGET_TYPE_LISTBOX) {
        pdf_annot_request_resynthesis(context, widget);
        pdf_update_annot(context, widget);
    } else if (type == PDF_WIDGET_TYPE_CHECKBOX || type == PDF_WIDGET_TYPE_RADIOBUTTON) {
        show_state_of_value(context, widget);
    }
}

/// Whether a push button of the form has no appearance: readers draw those from their captions, as the form's
/// fields. A field that cannot be read, or a tree too large to walk, counts as one: the widgets of the pages are
/// looked at then. Fields that lead round in a circle are walked once.
bool has_push_button_without_appearance(pdf_obj* form) {
    constexpr int kPushButton = 1 << 16;
    constexpr size_t kMostNodes = 100000;
    std::vector<pdf_obj*> pending;
    std::set<int> seen;
    bool found = !attempt([&](fz_context* context) {
        pdf_obj* fields = pdf_dict_get(context, form, PDF_NAME(Fields));
        for (int i = 0; i < pdf_array_len(context, fields); ++i)
            pending.push_back(pdf_array_get(context, fields, i));
    });
    while (!found && !pending.empty()) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        bool is_one = false;
        const bool read = attempt([&](fz_context* context) {
            if (!pdf_is_dict(context, node) ||
                (pdf_is_indirect(context, node) && !seen.insert(pdf_to_num(context, node)).second))
                return;
            pdf_obj* kids = pdf_dict_get(context, node, PDF_NAME(Kids));
            for (int i = 0; i < pdf_array_len(context, kids); ++i)
                pending.push_back(pdf_array_get(context, kids, i));
            is_one = pdf_name_eq(context, pdf_dict_get_inheritable(context, node, PDF_NAME(FT)), PDF_NAME(Btn)) &&
                     (pdf_to_int(context, pdf_dict_get_inheritable(context, node, PDF_NAME(Ff))) & kPushButton) &&
                     pdf_name_eq(context, pdf_dict_get(context, node, PDF_NAME(Subtype)), PDF_NAME(Widget)) &&
                     !pdf_dict_getp(context, node, "AP/N");
        });
        found = !read || is_one || seen.size() >= kMostNodes;
    }
    return found;
}

}  // namespace

void draw_fields_from_values(pdf_document* pdf) {
    pdf_obj* form = nullptr;
    bool needs_appearances = false;
    attempt([&](fz_context* context) {
        form = pdf_dict_getp(context, pdf_trailer(context, pdf), "Root/AcroForm");
        needs_appearances = pdf_to_bool(context, pdf_dict_gets(context, form, "NeedAppearances"));
    });
    if (!form || (!needs_appearances && !has_push_button_without_appearance(form)))
        return;
    int page_count = 0;
    attempt([&](fz_context* context) {
        page_count = pdf_count_pages(context, pdf);
        // The library makes new appearances only in a document that has changed since it was opened; this empty
        // object, which nothing refers to, is that change.
        pdf_drop_obj(context, pdf_add_new_dict(context, pdf, 1));
    });
    for (int index = 0; index < page_count; ++index) {
        Owned<fz_page, fz_drop_page> page;
        std::vector<pdf_annot*> widgets;
        attempt([&](fz_context* context) {
            page.reset(&pdf_load_page(context, pdf, index)->super);
            for (pdf_annot* widget = pdf_first_widget(context, pdf_page_from_fz_page(context, page.get())); widget;
                 widget = pdf_next_widget(context, widget))
                widgets.push_back(widget);
        });
        // One widget that cannot be drawn leaves the others to be drawn.
        for (pdf_annot* widget : widgets)
            attempt([&](fz_context* context) { draw_from_value(context, widget, needs_appearances); });
    }
}
