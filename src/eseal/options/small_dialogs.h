#pragma once

#include <QDialog>
#include <QUrl>

class QComboBox;
class QLineEdit;

namespace eseal {

/// Takes a certificate's password of 4 to 40 bytes.
class CDInputPass final : public QDialog {
public:
    CDInputPass();

    QString password() const;

    void accept() override;

private:
    QLineEdit* m_password;
};

/// Picks the medium that holds the certificate.
class CDKeyTypeSelect final : public QDialog {
public:
    CDKeyTypeSelect();

    void add_medium(const QString& name, int value);
    int chosen_value() const;

    void accept() override;

private:
    QComboBox* m_media;
};

/// One picture with a link to the web address of the settings.
class AboutDialog : public QDialog {
protected:
    AboutDialog(QString edition, QColor colour, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool is_on_link(QPoint point) const;

    QString m_edition;
    QColor m_colour;
    QUrl m_link;
};

struct CDAboutTextSealer final : AboutDialog {
    explicit CDAboutTextSealer(QWidget* parent) : AboutDialog("文字处理版", QColor(0x2B62B0), parent) {}
};

struct CDAboutGridSealer final : AboutDialog {
    explicit CDAboutGridSealer(QWidget* parent) : AboutDialog("电子表格版", QColor(0x1E8A3C), parent) {}
};

}  // namespace eseal
