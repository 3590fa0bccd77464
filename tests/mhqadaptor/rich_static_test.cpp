#include <gtest/gtest.h>

#include <QPainter>

#include "mhqadaptor/rich_static.h"
#include "support/application.h"

namespace {

/// The rows of the picture that hold some of the text's colour.
std::vector<int> inked_rows(const QImage& picture, QRgb ink) {
    std::vector<int> rows;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == ink) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST(RichStatic, DrawsTwoLinesAtMostOverItsOwnColourOrItsParent) {
    const support::Application application;
    QWidget parent;
    parent.setAutoFillBackground(true);
    parent.setPalette(QPalette(Qt::red));
    parent.resize(300, 120);
    CRichStatic text(&parent);
    QFont font = text.font();
    font.setPixelSize(20);
    text.setFont(font);
    text.set_text_colour(Qt::blue);
    const int line = text.fontMetrics().height();

    const struct {
        const char* text;
        std::pair<QString, QString> lines;
    } cases[] = {
        {"签名人", {"签名人", ""}},
        {"签名人\n", {"签名人", ""}},
        {"签名人\r\n张三\n", {"签名人", "张三"}},
    };
    for (const auto& c : cases) {
        text.setText(c.text);
        EXPECT_EQ(text.lines(), c.lines) << c.text;
        EXPECT_EQ(text.sizeHint().height(), c.lines.second.isEmpty() ? line : 2 * line) << c.text;
    }

    text.resize(200, 3 * line);
    const QImage over_parent = parent.grab(text.geometry()).toImage();
    const std::vector<int> rows = inked_rows(over_parent, qRgb(0, 0, 255));
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.front(), line);
    EXPECT_GE(rows.back(), line);
    EXPECT_LT(rows.back(), 2 * line);
    EXPECT_EQ(over_parent.pixel(199, 3 * line - 1), qRgb(255, 0, 0));

    text.set_background(QColor(Qt::green));
    text.set_draw(false);
    const QImage filled = parent.grab(text.geometry()).toImage();
    EXPECT_EQ(filled.pixel(199, 3 * line - 1), qRgb(0, 255, 0));
    EXPECT_TRUE(inked_rows(filled, qRgb(0, 0, 255)).empty());
}

}  // namespace
