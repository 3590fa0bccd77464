// A further signer's update must change nothing of how older fields are drawn, not even through what they inherit.

#include <gmock/gmock.h>

#include <functional>

#include "support/pdf_forgery.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"

using namespace support;
using namespace std::string_literals;

namespace {

// The signed documents are made in both formats, as the expected codes do not depend on the
// format.
constexpr SIG_FMT kFormats[] = {SIG_FMT_STD, SIG_FMT_VEMO2};

// A widget on the page, object 3, at a fixed place. What the entries leave out, such as /DA or /V,
// has to come from the field's parent or the form.
std::string amount_entries(const std::string& entries) {
    return "<</Type/Annot/Subtype/Widget" + entries + "/Rect[0 0 140 40]/P 3 0 R>>";
}

// A blue rectangle of 150 by 60, the size of the signature field's widget; it becomes object 31 of
// the update.
const std::string kOwnAppearance =
    pdf_stream("0 0 1 rg 0 0 150 60 re f", "/Type/XObject/Subtype/Form/BBox[0 0 150 60]");

/// The update code of the earlier signature once a further signer has filled field 10 with these edits.
unsigned earlier_code(
    const std::string& pdf, const std::function<std::string(std::string)>& edit,
    const std::function<void(PdfObjects&, int, int)>& more = [](PdfObjects&, int, int) {}) {
    // The update is built on the signed file: field 10 is rewritten through edit, and more can add
    // or replace further objects. The validator then judges that update from the earlier
    // signature's side.
    const std::vector<FoundSignature> found =
        Validation(forged(pdf, {.objects = {{31, kOwnAppearance}}, .field = 10, .field_edit = edit, .more = more}))
            .signatures();
    // With another count the update was not read as a second signature, and the code of the first
    // would say nothing about it.
    if (found.size() != 2)
        throw std::runtime_error("found " + std::to_string(found.size()) + " signatures");
    return found[0].update_code;
}

std::function<std::string(std::string)> replacing(std::string part, std::string replacement) {
    // Captures copies, since the returned function outlives the parameters of this call.
    return [=](std::string field) { return replaced(field, part, replacement); };
}

std::function<std::string(std::string)> adding(std::string entries) {
    // Puts the entries just before the widget's rectangle: "/Q 2" turns "/Rect[...]" into "/Q
    // 2/Rect[...]".
    return [=](std::string field) { return replaced(field, "/Rect", entries + "/Rect"); };
}

TEST(ForgedFields, AFurtherSignerChangesNothingThatAnOlderFieldInherits) {
    // Field 10 is a signature field with the amount, object 11, below it. A value, /AP, /AS and /F
    // touch the signature's own widget and give 0. Entries the amount could take over give 300:
    // with "/Q 2" on field 10, an amount without /Q of its own would move to the right. The comb
    // flag is 16777216, which is 2 to the power 24, bit 25 of /Ff.
    const struct {
        const char* name;
        std::function<std::string(std::string)> edit;
        unsigned code;
    } cases[] = {
        {"filled, nothing else", std::identity(), 0},
        {"filled and drawn in its own widget", adding("/AP<</N 31 0 R>>"), 0},
        {"drawn, shown and pressed in its own widget", adding("/AP<</N 31 0 R>>/AS/On/F 4"), 0},
        {"a larger font", replacing("/Helv 12 Tf", "/Helv 40 Tf"), 300},
        {"a font of 1 pt", replacing("/Helv 12 Tf", "/Helv 1 Tf"), 300},
        {"white", replacing(" 0 g", " 1 g"), 300},
        {"in another font", replacing("/Helv 12 Tf", "/ZaDb 12 Tf"), 300},
        {"the default appearance dropped", replacing("/DA(/Helv 12 Tf 0 g)", ""), 300},
        // Entries are compared as they are written, not as what they lead to.
        {"the same default appearance as a reference", replacing("/DA(/Helv 12 Tf 0 g)", "/DA 32 0 R"), 300},
        {"a comb", adding("/Ff 16777216/MaxLen 8"), 300},
        {"a comb flag alone", adding("/Ff 16777216"), 300},
        {"a length", adding("/MaxLen 3"), 300},
        {"right aligned", adding("/Q 2"), 300},
        {"resources of its own", adding("/DR<</Font<</Helv 4 0 R>>>>"), 300},
        {"a default value", adding("/DV(9000)"), 300},
        {"a look handed down", adding("/MK<</BG[0 0 0]>>"), 300},
    };
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(amount_under_signature_field(), {format});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            // Object 32 is written in every case, though a single edit refers to it. The cases
            // that expect 0 show that an unreferenced extra object does no harm.
            EXPECT_EQ(
                earlier_code(pdf, c.edit, [](PdfObjects& objects, int, int) { objects[32] = "(/Helv 12 Tf 0 g)"; }),
                c.code);
        }
    }
}

TEST(ForgedFields, WhateverWayAFieldIsAnHeirItsInheritanceCounts) {
    // Affects an heir only if it still depends on the field's font, so the cases below differ in
    // how the amount is tied to field 10.
    const auto larger = replacing("/Helv 12 Tf", "/Helv 40 Tf");
    // Carries its own font resources, so drawing it needs nothing from the field or the form.
    const std::string own_look = pdf_stream(
        "BT /Helv 12 Tf (5000) Tj ET", "/Type/XObject/Subtype/Form/BBox[0 0 140 40]/Resources<</Font<</Helv 7 0 R>>>>");
    // Left open on purpose: a case appends its /Kids or /Rect and the closing brackets. Without a
    // direct /Kids list, the link to the amount has to be found another way.
    const std::string signature_field_of_kids = "<</Type/Annot/Subtype/Widget/FT/Sig/T(approval)/DA(/Helv 12 Tf 0 g)";
    const struct {
        const char* name;
        // Objects replaced in the source before the first signature, so they belong to what was
        // signed and are not themselves a change.
        PdfObjects changes;
        // What the further signer does to field 10. Even std::identity() leaves it filled, and a
        // signature's /V then reaches an heir without a value of its own, hence 300 in the second
        // case.
        std::function<std::string(std::string)> edit;
        // Links count from either side, through a parent entry or a kids list, and over several
        // levels: 12 inherits through 11 from 10. A reference to an absent object counts as null
        // in PDF, so "/DA 40 0 R" does not shield the heir. The last case has neither /FT nor /T,
        // so it is just another widget of the signature field and gives 0.
        unsigned code;
    } cases[] = {
        // Its value is its own, so filling the signature field gives it none.
        {"an heir with a value of its own, filled", {}, std::identity(), 0},
        {"an heir that takes its value from the field",
         {{11, amount_entries("/FT/Tx/T(amount)/Parent 10 0 R")}},
         std::identity(),
         300},
        {"an heir with an appearance and a font of its own",
         {{11, amount_entries("/FT/Tx/T(amount)/V(5000)/DA(/Helv 12 Tf 0 g)/Parent 10 0 R/AP<</N 12 0 R>>")},
          {12, own_look}},
         larger,
         0},
        {"an heir that names the field as parent, not listed among its kids",
         {{10, signature_field_of_kids + "/Rect[150 0 300 60]/P 3 0 R>>"}},
         larger,
         300},
        {"an heir that names the field with another generation, not listed among its kids",
         {{10, signature_field_of_kids + "/Rect[150 0 300 60]/P 3 0 R>>"},
          {11, amount_entries("/FT/Tx/T(amount)/V(5000)/Parent 10 5 R")}},
         larger,
         300},
        {"an heir whose own font leads to nothing",
         {{11, amount_entries("/FT/Tx/T(amount)/V(5000)/DA 40 0 R/Parent 10 0 R")}},
         larger,
         300},
        {"a kid that does not name the field as parent",
         {{11, amount_entries("/FT/Tx/T(amount)/V(5000)")}},
         larger,
         300},
        {"kids listed through an indirect array",
         {{10, signature_field_of_kids + "/Kids 13 0 R/Rect[150 0 300 60]/P 3 0 R>>"}, {13, "[11 0 R]"}},
         larger,
         300},
        {"a grandchild, through a field that has no font of its own",
         {{3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R 12 0 R]>>"},
          {11, "<</FT/Tx/T(amount)/V(5000)/Parent 10 0 R/Kids[12 0 R]>>"},
          {12, amount_entries("/Parent 11 0 R")}},
         larger,
         300},
        {"a plain widget of the field with nothing of its own", {{11, amount_entries("/Parent 10 0 R")}}, larger, 0},
    };
    for (const SIG_FMT format : kFormats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            // Signed anew for each case, because the changes belong to the source under the first
            // signature.
            EXPECT_EQ(earlier_code(signed_pdf(amount_under_signature_field(c.changes), {format}), c.edit), c.code);
        }
    }
}

TEST(ForgedFields, TheFormsDefaultResourcesGainNoNameThatAnOlderFieldUses) {
    // The amount names a font that the form lacks: readers fall back on one of their own.
    const std::string source = amount_under_signature_field(
        {{11, amount_entries("/FT/Tx/T(amount)/V(5000)/DA(/ZaDb 12 Tf 0 g)/Parent 10 0 R")}});
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(source, {format});
        // Found by its /Fields entry, so the test does not depend on the number the form has after
        // signing.
        const int form_holder = object_with(pdf, "/Fields");
        const std::string form = object_text(pdf, form_holder);
        // The amount's /DA names /ZaDb, so defining that name now could change its look; nothing
        // older uses /VEMONew, so adding it is allowed.
        for (const auto& [name, code] : {std::pair{"/ZaDb", 300U}, {"/VEMONew", 0U}}) {
            SCOPED_TRACE(name + " "s + std::to_string(format));
            // The name is copied into a std::string because two character pointers cannot be
            // joined with +.
            EXPECT_EQ(earlier_code(pdf, std::identity(),
                                   [&, name = std::string(name)](PdfObjects& objects, int, int) {
                                       // Rewrites the form under its old number with one font
                                       // more: "/Helv 7 0 R" becomes "/Helv 7 0 R/ZaDb 33 0 R".
                                       objects[form_holder] =
                                           replaced(form, "/Helv 7 0 R", "/Helv 7 0 R" + name + " 33 0 R");
                                       objects[33] = "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>";
                                   }),
                      code);
        }
    }

    // Names that a reader looks up in the form's resources whatever an older /DA says: poppler takes the tick of a
    // check box that it draws itself (with no appearance, or where the form asks for it) from /ZaDb, and the font of
    // a note with no appearance and no font in its /DA from /AnnotDrawFont.
    const struct {
        const char* name;
        // Neither object has an /AP. The check box names /Helv in its /DA and the note names no
        // font, so a search of older /DA strings alone would miss both added names. The note also
        // needs page 3 rewritten to list object 12 among its annotations.
        PdfObjects objects;
        const char* added;
    } unnamed[] = {
        {"a check box",
         {{11, amount_entries("/FT/Btn/T(agreed)/V/Yes/AS/Yes/DA(/Helv 0 Tf 0 g)/MK<</CA(4)>>")}},
         "/ZaDb"},
        {"a note",
         {{3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R 11 0 R 12 0 R]>>"},
          {12, "<</Type/Annot/Subtype/FreeText/Contents(5000)/DA(0 g)/Rect[0 100 140 140]/P 3 0 R>>"}},
         "/AnnotDrawFont"},
    };
    for (const SIG_FMT format : kFormats) {
        for (const auto& c : unnamed) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            const std::string pdf = signed_pdf(amount_under_signature_field(c.objects), {format});
            const int form_holder = object_with(pdf, "/Fields");
            const std::string form = object_text(pdf, form_holder);
            // Both names are expected to give 300, although no older /DA mentions them.
            EXPECT_EQ(earlier_code(pdf, std::identity(),
                                   [&](PdfObjects& objects, int, int) {
                                       objects[form_holder] = replaced(
                                           form, "/Helv 7 0 R", "/Helv 7 0 R" + std::string(c.added) + " 33 0 R");
                                       objects[33] = "<</Type/Font/Subtype/Type1/BaseFont/Courier>>";
                                   }),
                      300U);
        }
    }
}

}  // namespace

// What the form and the page tree hand down to every field and page may not change at all.
TEST(ForgedFields, WhatTheFormAndThePageTreeHandDownStaysAsSigned) {
    const struct {
        const char* name;
        bool in_form;  // else in the page tree's root
        std::string part;
        std::string replacement;
        // The default covers the real changes; the first case sets 0 itself, as writing the form
        // again with equal content changes nothing.
        unsigned code = 300;
    } cases[] = {
        {"the form written again as it was", true, "/Fields", "/Fields", 0},
        {"the form's default appearance", true, "/Fields", "/DA(/Helv 40 Tf 1 g)/Fields"},
        {"the form's alignment", true, "/Fields", "/Q 2/Fields"},
        {"the form asking for appearances", true, "/Fields", "/NeedAppearances true/Fields"},
        {"a font of the form's resources", true, "/Helv 7 0 R", "/Helv 4 0 R"},
        {"the tree's resources", false, "/Resources<</Font<</F 7 0 R>>>>", "/Resources<<>>"},
        {"the tree's media box", false, "/MediaBox[0 0 300 300]", "/MediaBox[0 0 300 30]"},
        {"the tree's crop box", false, "/MediaBox", "/CropBox[0 0 300 30]/MediaBox"},
        {"the tree's rotation", false, "/MediaBox", "/Rotate 90/MediaBox"},
    };
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(amount_under_signature_field(), {format});
        const int form = object_with(pdf, "/Fields");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            // The root of the page tree is object 2, which the page names as its parent; the
            // form's number is looked up.
            const int number = c.in_form ? form : 2;
            EXPECT_EQ(earlier_code(pdf, std::identity(),
                                   [&](PdfObjects& objects, int, int) {
                                       // Starts from the text in the signed file, so the named
                                       // part is the one difference in this object.
                                       objects[number] = replaced(object_text(pdf, number), c.part, c.replacement);
                                   }),
                      c.code);
        }
    }
}
