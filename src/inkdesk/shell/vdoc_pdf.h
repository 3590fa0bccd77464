#pragma once

#include "framework/document.h"
#include "framework/reader_context.h"
#include "pdfengine/pdf_engine.h"

/// An open PDF.
class VDocPdf final : public MHQDocument, public IInputPassword {
public:
    VDocPdf(std::shared_ptr<SignRequest> request, ReaderContext& context);

    bool Open(const std::string& path) override;
    void Close() override { m_pdf_engine.unload(); }
    DocType GetDocType() const override { return DocType::kPdf; }
    void OnCommand(int command, intptr_t a, intptr_t b) override;

    std::optional<std::string> Ask() override;

    PDFEngine& engine() { return m_pdf_engine; }
    /// Whether Open failed because the user gave no password, and so needs no telling.
    bool password_withheld() const { return m_password_withheld; }

    /// The page that the page view has come to, and who wants to know when it changes.
    int current_page() const { return m_current_page; }
    std::function<void()> on_page_changed;

private:
    void OnLinkClicked(const PdfLink& link);

    ReaderContext& m_context;
    PDFEngine m_pdf_engine;
    bool m_password_withheld = false;
    int m_current_page = 1;
};
