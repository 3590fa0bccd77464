#pragma once

#include "PdfSealKit2.h"
#include "common/app_config.h"
#include "common/json_param.h"
#include "common/sign_result.h"

/// A sign field in page space, with the lower edge as `top`: (100, 50, 300, 130).
struct FieldRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const FieldRect&) const = default;
};

/// Why a document was opened and what has come of it. Each document has its own, and hands it on to its signed copy,
/// so that two requests never mix.
class SignRequest {
public:
    explicit SignRequest(const AppConfig& config) : m_config(config) {}

    JsonParam param;
    /// The fields that are placed on the document and still to be signed.
    std::vector<SigSetting> sign_fields;
    SignResult result;

    /// The settings of sign field `index`. While no field is placed, a single setting among the parameters stands for
    /// every index. Otherwise an index outside the list is logged and gives the default.
    int get_sig_alpha(int index) const;
    std::string get_sig_name(int index) const;
    int get_sig_width(int index) const;
    int get_sig_height(int index) const;
    int get_sig_page(int index) const;
    FieldRect get_sig_crect(int index) const;
    PDFRect get_sig_pdf_rect(int index) const;
    PenAttributes get_sig_pen_attr(int index) const;

private:
    const SigSetting* setting_of(int index) const;
    const SigSetting* setting_or_warn(int index, const char* warning) const;

    const AppConfig& m_config;
};
