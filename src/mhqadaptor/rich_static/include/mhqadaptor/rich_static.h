#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

/// A line or two of text in the widget's font and one colour, drawn from the top-left corner, over a colour of its
/// own or over whatever lies behind it. A line feed that is not the last character starts the second line, one text
/// height lower. It is a label that draws itself, so whatever reads labels reads it.
class CRichStatic : public QLabel {
public:
    explicit CRichStatic(QWidget* parent = nullptr);

    void set_text_colour(const QColor& colour);
    /// Without a colour the parent shows through.
    void set_background(std::optional<QColor> colour);
    /// While false only the background is drawn.
    void set_draw(bool draw);

    /// The two lines, the second empty when there is one.
    std::pair<QString, QString> lines() const;
    /// What the text needs in the widget's font.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_text_colour = Qt::black;
    std::optional<QColor> m_background;
    bool m_draw = true;
};
