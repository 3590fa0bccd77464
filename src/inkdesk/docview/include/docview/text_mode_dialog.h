#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class IPageText {
public:
    virtual int GetPageCount() const = 0;
    /// UTF-8 with CR LF after each line. Empty when there is no such page.
    virtual std::string GetPageText(int page) const = 0;

protected:
    ~IPageText() = default;
};

/// Shows the plain text of one page at a time. It opens at half the size of its parent, in the middle of it.
class CDlgPdfTextMode final : public QDialog {
public:
    CDlgPdfTextMode(const IPageText& source, int page, QWidget* parent);

private:
    void ShowPage(int page);
    void resizeEvent(QResizeEvent* event) override;

    const IPageText& m_source;
    int m_page = 0;
    QPlainTextEdit* m_text;
    QLabel* m_label;
    QPushButton* m_previous;
    QPushButton* m_next;
};
