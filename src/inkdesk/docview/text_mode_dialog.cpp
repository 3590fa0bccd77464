/*
 * Shows the plain text of one page at a time in a read-only box, with buttons to step to the pages
 * before and after. Both the constructor and the buttons go through ShowPage, which keeps the page
 * number, text and button states in step.
 */
#include "docview/text_mode_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

CDlgPdfTextMode::CDlgPdfTextMode(const IPageText& source, int page, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_source(source),
      m_text(new QPlainTextEdit(this)),
      m_label(new QLabel(this)),
      m_previous(new QPushButton("<", this)),
      m_next(new QPushButton(">", this)) {
    setWindowTitle("纯文本模式");
    m_text->setReadOnly(true);
    m_label->setAlignment(Qt::AlignCenter);
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowPage(m_page + 1); });

    // The parent must not be null: the dialog takes half its size, odd pixels rounded up, and is
    // centred on it.
    const QRect owner(parent->mapToGlobal(QPoint()), parent->size());
    QRect place(0, 0, owner.width() - owner.width() / 2, owner.height() - owner.height() / 2);
    place.moveCenter(owner.center());
    setGeometry(place);
    ShowPage(page);
}

void CDlgPdfTextMode::ShowPage(int page) {
    m_page = page;
    m_text->setPlainText(QString::fromStdString(m_source.GetPageText(page)));
    m_label->setText(QString::asprintf("第%d页", page));
    m_previous->setEnabled(page > 1);
    m_next->setEnabled(page > 0 && page < m_source.GetPageCount());
}

void CDlgPdfTextMode::resizeEvent(QResizeEvent*) {
    // Children are placed by hand. At a width of 480 the label spans 200 to 280 and the buttons
    // start at 130 and 310.
    const int label_left = (width() - 80) / 2;
    const int label_right = (width() + 80) / 2;
    m_text->setGeometry(8, 8, width() - 16, height() - 48);
    m_label->setGeometry(label_left, height() - 28, label_right - label_left, 18);
    m_previous->setGeometry(label_left - 70, height() - 30, 40, 22);
    m_next->setGeometry(label_right + 30, height() - 30, 40, 22);
}
