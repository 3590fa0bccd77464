#pragma once

#include <QWidget>

#include "framework/doc_view.h"
#include "html_view.h"

/// A web address.
class VDocWeb final : public MHQDocument {
public:
    using MHQDocument::MHQDocument;

    bool Open(const std::string& address) override {
        SetPath(address);
        return true;
    }
    DocType GetDocType() const override { return DocType::kWeb; }
};

/// Shows its document's address. It stays empty when the web engine is not installed.
class VViewWeb final : public QWidget, public MHQDocView {
public:
    VViewWeb(MHQDocument& document, MHQMainFrame& frame, HtmlViewEvents events, QWidget* parent);

    void Activate() override;

private:
    HtmlViewEvents m_events;
};

/// The address of the start page, from "cfg.ini".
std::string start_page_address();
