#pragma once

#include <functional>

#include "PdfSealKit2.h"
#include "support/pdf_source.h"

/// Changes that an attacker makes to a signed PDF of `contract`, for the tests of the library and of the reader.
namespace support {

/// The first page's content, with another amount.
std::string forged_content();

/// The number of the object that holds the last signature of the format: the vendor annotation, or the field.
int signature_object(const std::string& pdf, SIG_FMT format);
int annotations_of_first_page(const std::string& pdf);
/// The object of the form's /Fields; 0 when the catalog names no form object.
int fields_of_form(const std::string& pdf);

/// A contract with an empty signature field 10 whose kid 11 is a text field with the value 5000 but no appearance and
/// no /DA of its own: readers draw the amount with the field's /DA, in the font that the form's /DR names. `changes`
/// replace objects of it.
std::string amount_under_signature_field(const PdfObjects& changes = {});

/// A contract whose first page has a text field that says "Pay 900 yuan" and whose stored appearance draws "Pay 100
/// yuan", and a check box at 30, 100 whose value is off but whose state shows it ticked (black all over). Readers
/// draw the values where the form asks them to draw fields from their values, and the appearances where it does
/// not.
std::string form_drawn_apart(bool needs_appearances = true);

/// A contract whose bytes hold, outside any stream and listed by no table, a second content of its first page.
/// Viewers show the listed one, unless a later table sends them into repair: then they take the last one.
std::string hidden_twin_source();

/// The document information rewritten, with the table, trailer and "startxref" of the update edited.
std::string info_rewritten(const std::string& pdf, const std::function<std::string(std::string)>& edit,
                           const PdfUpdate& update = {{{9, "<</Title(Signed contract)>>"}}});

/// An update of an attacker's that ends with a signature of its own, with this signature's value. The update check
/// does not look at values, so without `sign` the value is zeros.
struct Forgery {
    SIG_FMT format = SIG_FMT_STD;
    /// Objects that the update writes besides, and the references that the first page's annotations and the form's
    /// fields gain.
    PdfObjects objects;
    std::string annotations;
    std::string fields;
    /// A field that is there already, which the signature fills, and what else changes in it.
    int field = 0;
    std::function<std::string(std::string)> field_edit = std::identity();
    /// Last changes to the update's objects, given the numbers of the first page's annotations and of the fields.
    std::function<void(PdfObjects&, int annotations, int fields)> more = [](PdfObjects&, int, int) {};
    /// A PKCS#7 of the signed bytes, and when it was made (PDF date in the standard format, the vendor's time text
    /// in the other).
    std::function<std::string(std::string_view signed_bytes)> sign;
    std::string time;
};

std::string forged(const std::string& pdf, const Forgery& forgery);

/// A standard signature whose field holds its widget, with an empty rectangle, as a kid, and a second kid with these
/// entries drawn over the first page; when that one is not listed under /Kids it only names the field as its parent.
Forgery kids_of_own_field(const std::string& entries, bool is_listed = true);

}  // namespace support
