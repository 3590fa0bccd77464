#include "form_values.h"

using pdf_library::attempt;
using pdf_library::Owned;

namespace {

/// A check box or radio button shows the state that its field's value names, when its appearance has that state,
/// and is off otherwise. Its stored /AS may say anything else.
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
}

}  // namespace

void draw_fields_from_values(pdf_document* pdf) {
    int page_count = 0;
    attempt([&](fz_context* context) {
        pdf_obj* form = pdf_dict_getp(context, pdf_trailer(context, pdf), "Root/AcroForm");
        if (!pdf_to_bool(context, pdf_dict_gets(context, form, "NeedAppearances")))
            return;
        page_count = pdf_count_pages(context, pdf);
        // The library makes new appearances only in a document that has changed since it was opened; this empty
        // object, which nothing refers to, is that change.
        pdf_drop_obj(context, pdf_add_new_dict(context, pdf, 1));
    });
    for (int index = 0; index < page_count; ++index) {
        Owned<fz_page, fz_drop_page> page;
        attempt([&](fz_context* context) {
            page.reset(&pdf_load_page(context, pdf, index)->super);
            for (pdf_annot* widget = pdf_first_widget(context, pdf_page_from_fz_page(context, page.get())); widget;
                 widget = pdf_next_widget(context, widget)) {
                const enum pdf_widget_type type = pdf_widget_type(context, widget);
                if (type == PDF_WIDGET_TYPE_TEXT || type == PDF_WIDGET_TYPE_COMBOBOX ||
                    type == PDF_WIDGET_TYPE_LISTBOX) {
                    pdf_annot_request_resynthesis(context, widget);
                    pdf_update_annot(context, widget);
                } else if (type == PDF_WIDGET_TYPE_CHECKBOX || type == PDF_WIDGET_TYPE_RADIOBUTTON) {
                    show_state_of_value(context, widget);
                }
            }
        });
    }
}
