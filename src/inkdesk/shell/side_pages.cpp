#include "side_pages.h"

#include <QPainter>

namespace {

constexpr int kIndentation = 16;

constexpr char kHelp[] = R"(
<style>h4 { color: #2563c9; margin-top: 14px; margin-bottom: 4px; } p { margin-top: 4px; margin-bottom: 4px; }</style>
<h4>签名</h4>
<p>单击页面上的“点此签名”框，写下签名后确定。</p>
<p>要签在别处，请单击工具栏上的“手写签名”或“UKey签名”，再单击页面。按 Esc 取消。</p>
<h4>验证</h4>
<p>单击一个签名，查看签名人和签名时间。“验证文档”检查所有签名；未通过验证的签名上会画一条黑杠。</p>
<h4>快捷键</h4>
<table cellspacing="4" width="100%">
<tr><td>打开 / 关闭</td><td>Ctrl+O / W</td></tr>
<tr><td>翻页</td><td>PgUp / PgDn</td></tr>
<tr><td>放大 / 缩小</td><td>Ctrl+= / -</td></tr>
<tr><td>实际大小</td><td>Ctrl+1</td></tr>
<tr><td>适合宽 / 高</td><td>Ctrl+2 / 3</td></tr>
<tr><td>旋转</td><td>Ctrl+L / R</td></tr>
<tr><td>复制</td><td>Ctrl+C</td></tr>
<tr><td>文本模式</td><td>Ctrl+T</td></tr>
<tr><td>侧边栏</td><td>F4</td></tr>
<tr><td>自动滚动</td><td>F5</td></tr>
<tr><td>减慢 / 加快</td><td>F6 / F7</td></tr>
<tr><td>手写签名</td><td>F8</td></tr>
<tr><td>UKey签名</td><td>F9</td></tr>
<tr><td>验证文档</td><td>F10</td></tr>
</table>
)";

}  // namespace

VViewPdfOutline::VViewPdfOutline(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent)
    : QTreeWidget(parent), MHQDocView(document, frame) {
    setObjectName("outline");
    setFrameShape(NoFrame);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIndentation(kIndentation);
    engine.fill_toc(*this);
    expandToDepth(0);
    connect(this, &QTreeWidget::itemClicked, this, &VViewPdfOutline::follow);
    connect(this, &QTreeWidget::itemActivated, this, &VViewPdfOutline::follow);
}

ITocTree::Handle VViewPdfOutline::AddItem(Handle parent, const TocItem& item) {
    auto* row = new QTreeWidgetItem(parent == kRoot ? invisibleRootItem() : m_entries[parent - 1].row);
    row->setText(0, QString::fromStdString(item.title).simplified());
    row->setData(0, Qt::UserRole, qulonglong{m_entries.size()});
    m_entries.push_back({row, item.link});
    return m_entries.size();
}

void VViewPdfOutline::follow(const QTreeWidgetItem* row) {
    const PdfLink& link = m_entries[row->data(0, Qt::UserRole).toULongLong()].link;
    OnCommand(kUpdateFollowLink, reinterpret_cast<intptr_t>(&link));
}

void VViewPdfOutline::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    if (!m_entries.empty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, "此文档没有目录");
}

VViewCommHelp::VViewCommHelp(MHQDocument& document, MHQMainFrame& frame, QWidget* parent)
    : QTextBrowser(parent), MHQDocView(document, frame) {
    setFrameShape(NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    QTextBrowser::document()->setDocumentMargin(10);
    setHtml(kHelp);
}
