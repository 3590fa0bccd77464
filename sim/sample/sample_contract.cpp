// sample-contract OUT.pdf: writes the one-page contract that ./run opens.

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

// In points, from the top left corner of an A4 page.
constexpr int kLeft = 72;
constexpr int kWidth = 451;
constexpr int kLine = 21;

const QColor kAccent(0x1F, 0x4E, 0x8C);

struct Clause {
    const char* title;
    const char* text;
};

constexpr Clause kClauses[] = {
    {"第一条  服务内容", "乙方为甲方提供办公区域绿植的设计、摆放与日常养护服务，每周上门不少于两次。"},
    {"第二条  服务期限",
     "本合同有效期为十二个月，自双方签字之日起计算。期满前三十日内双方均未提出异议的，自动续期一年。"},
    {"第三条  费用与支付", "服务费为每月人民币叁仟陆佰元整（3,600.00 元），甲方于每月十日前支付上月费用。"},
    {"第四条  其他约定",
     "本合同以电子方式签署，电子签名与手写签名具有同等效力。本文件仅供试用，不产生任何权利与义务。"},
};

class Page {
public:
    explicit Page(QPainter& painter) : m_painter(painter) {}

    void write(const QString& text, int size, const QColor& colour, int flags = Qt::AlignLeft, int indent = 0) {
        QFont font("WenQuanYi Micro Hei");
        font.setPixelSize(size);
        m_painter.setFont(font);
        m_painter.setPen(colour);
        QRect used;
        m_painter.drawText(QRect(kLeft + indent, m_y, kWidth - indent, 200), flags | Qt::TextWordWrap, text, &used);
        m_y += used.height() + kLine - 14;
    }

    void rule(int indent, int width, const QColor& colour, double thickness) {
        m_painter.fillRect(QRectF(kLeft + indent, m_y, width, thickness), colour);
    }

    void skip(int points) { m_y += points; }
    void move_to(int y) { m_y = y; }

private:
    QPainter& m_painter;
    int m_y = 0;
};

void write_signature_block(Page& page, const QString& party, int indent) {
    page.move_to(660);
    page.write(party, 12, Qt::black, Qt::AlignLeft, indent);
    page.move_to(700);
    page.rule(indent + 64, 140, Qt::gray, 0.6);
}

void write_contract(Page& page) {
    page.move_to(78);
    page.write("绿植养护服务合同", 26, kAccent, Qt::AlignHCenter);
    page.write("合同编号：DEMO-0001", 10, Qt::gray, Qt::AlignHCenter);
    page.skip(8);
    page.rule(0, kWidth, kAccent, 1.2);
    page.skip(26);
    page.write("甲方：青禾示例科技有限公司", 12, Qt::black);
    page.write("乙方：远山示例园艺工作室", 12, Qt::black);
    for (const Clause& clause : kClauses) {
        page.skip(18);
        page.write(clause.title, 13, kAccent);
        page.write(clause.text, 12, Qt::black);
    }
    write_signature_block(page, "甲方签字：", 0);
    write_signature_block(page, "乙方签字：", 240);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: sample-contract OUT.pdf\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    QPdfWriter pdf(QString::fromUtf8(argv[1]));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins({});
    pdf.setResolution(72);
    pdf.setTitle("绿植养护服务合同");

    QPainter painter;
    if (!painter.begin(&pdf)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    Page page(painter);
    write_contract(page);
    return painter.end() ? 0 : 1;
}
