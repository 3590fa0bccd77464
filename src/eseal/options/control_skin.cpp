/*
 * Paints Qt buttons, edits and drop-down lists with the functions of skin_drawing.h, through a
 * proxy style that belongs to the control it draws. The style replaces a few drawing calls and
 * leaves the rest to Fusion; look_of turns Qt's state flags into the form the drawing functions
 * take. skin_application treats the widgets that exist and keeps an event filter on the
 * application for later ones. The object names of style and filter are the only record of what is
 * skinned, and are looked up among direct children.
 */
#include "control_skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>

#include "skin_drawing.h"

namespace eseal {
namespace {

constexpr char kSkinName[] = "control skin";
constexpr char kWatcherName[] = "control skin watcher";
constexpr QRgb kDisabledButtonText = qRgb(165, 162, 148);
constexpr int kTextIndent = 18;

// The cast gives null for an option that is not a button's, so edits and lists never count as the
// default. The colours come from the Active group, so they stay the same when the window loses the
// focus.
skin::Look look_of(const QStyleOption& option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    return {
        .disabled = !option.state.testFlag(QStyle::State_Enabled),
        .pressed = option.state.testFlag(QStyle::State_Sunken),
        .hot = option.state.testFlag(QStyle::State_MouseOver),
        .focused = option.state.testFlag(QStyle::State_HasFocus),
        .is_default = button && button->features.testFlag(QStyleOptionButton::DefaultButton),
        .checked = option.state.testFlag(QStyle::State_On),
        .indeterminate = option.state.testFlag(QStyle::State_NoChange),
        .read_only = option.state.testFlag(QStyle::State_ReadOnly),
        .face = option.palette.color(QPalette::Active, QPalette::Window),
        .window = option.palette.color(QPalette::Active, QPalette::Base),
    };
}

void draw_focus(QPainter& painter, const QRect& area) {
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    // A thin pen reaches one pixel past the rectangle's width and height, so both shrink by one to
    // keep the frame inside `area`.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void draw_push_button(const QStyleOptionButton& option, QPainter& painter) {
    const skin::Look look = look_of(option);
    skin::draw_push_button(painter, option.rect, look);
    if (look.focused)
        draw_focus(painter, skin::inside(option.rect, 3));
    // `pressed` counts as 0 or 1 here: the label moves one pixel right and down while the button
    // is held.
    const QRect text = skin::inside(option.rect, look.focused ? 3 : 4).translated(look.pressed, look.pressed);
    painter.setPen(look.disabled || look.indeterminate ? QColor(kDisabledButtonText) : Qt::black);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip, option.text);
}

void draw_check_box(const QStyleOptionButton& option, QPainter& painter) {
    const skin::Look look = look_of(option);
    skin::draw_check_box(painter, option.rect, look);
    QRect text;
    painter.setPen(option.palette.color(QPalette::ButtonText));
    painter.drawText(option.rect.adjusted(kTextIndent, 0, 0, 0),
                     Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, option.text, &text);
    // `text` holds the bounds that drawText measured, so the frame follows the label; the
    // intersection keeps it within the control when the label is too long.
    if (look.focused)
        draw_focus(painter, skin::inside(text, -1) & option.rect);
}

/// The style of one control, and a child of it.
class ControlSkin final : public QProxyStyle {
public:
    // QWidget::setStyle takes no ownership, so the control becomes the parent and destroys the
    // style with itself.
    explicit ControlSkin(QWidget& control) : QProxyStyle("Fusion") {
        setObjectName(kSkinName);
        setParent(&control);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && element == CE_PushButton)
            draw_push_button(*button, *painter);
        else if (button && (element == CE_CheckBox || element == CE_RadioButton))
            draw_check_box(*button, *painter);
        else
            QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameLineEdit)
            skin::draw_edit_frame(*painter, option->rect, look_of(*option));
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // The chosen entry's text comes in a separate CE_ComboBoxLabel call, which drawControl
        // passes on to Fusion.
        if (control == CC_ComboBox)
            skin::draw_combo_box(*painter, option->rect, look_of(*option));
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

class NewControlWatcher final : public QObject {
public:
    NewControlWatcher() : QObject(qApp) {
        setObjectName(kWatcherName);
        qApp->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Polish arrives before a widget is first shown, when its constructors have run and the
        // casts in attach_skin see its real class.
        if (event->type() == QEvent::Polish && object->isWidgetType())
            attach_skin(*static_cast<QWidget*>(object));
        return false;
    }
};

QObject* own_child(const QObject& parent, const char* name) {
    // A deeper search would go wrong for an editable drop-down list: it would take the skin of the
    // line edit inside for the list's own.
    return parent.findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
}

template <typename... Kinds>
bool is_one_of(QWidget& control) {
    return (qobject_cast<Kinds*>(&control) || ...);
}

}  // namespace

bool attach_skin(QWidget& control) {
    if (!is_one_of<QPushButton, QCheckBox, QRadioButton, QLineEdit, QComboBox>(control) ||
        own_child(control, kSkinName))
        return false;
    control.setStyle(new ControlSkin(control));
    return true;
}

void detach_skin(QWidget& control) {
    if (QObject* skin = own_child(control, kSkinName)) {
        // The control must let go of the style before the style is deleted.
        control.setStyle(nullptr);
        delete skin;
    }
}

void skin_application(bool on) {
    QObject* watcher = own_child(*qApp, kWatcherName);
    if (on && watcher)
        return;
    // Deleting the watcher also ends its event filter, and deleting null does nothing. The new
    // watcher needs no pointer here: its constructor makes it a child of the application, where
    // the next call finds it.
    delete watcher;
    if (on)
        new NewControlWatcher;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (on)
            attach_skin(*widget);
        else
            detach_skin(*widget);
    }
}

}  // namespace eseal
