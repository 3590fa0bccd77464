#pragma once

#include <QTextBrowser>
#include <QTreeWidget>

#include "framework/doc_view.h"
#include "pdfengine/pdf_engine.h"

/// The document's outline. A click on an entry follows its link.
class VViewPdfOutline final : public QTreeWidget, public MHQDocView, private ITocTree {
public:
    VViewPdfOutline(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent);

    ViewCaption Describe() const override { return {ViewKind::kSidePage, "目录"}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QTreeWidgetItem* row;
        PdfLink link;
    };

    Handle AddItem(Handle parent, const TocItem& item) override;
    void follow(const QTreeWidgetItem* row);

    /// A handle is an index plus one.
    std::vector<Entry> m_entries;
};

/// How to read and sign, and the keys.
class VViewCommHelp final : public QTextBrowser, public MHQDocView {
public:
    VViewCommHelp(MHQDocument& document, MHQMainFrame& frame, QWidget* parent);

    ViewCaption Describe() const override { return {ViewKind::kSidePage, "帮助"}; }
};
