// Where the web-page seal stands on its page, and how large it is shown.

#include "eseal/page_sealer.h"

namespace eseal {

void PageSealer::move_to(const ElementRect& rect) {
    m_page.style.left = rect.left;
    m_page.style.top = rect.top;
    m_page.style.height = rect.height;
    m_page.style.width = rect.width;
}

bool PageSealer::move_by(int dx, int dy) {
    m_page.style.absolute = true;
    const int left = m_page.style.left + dx;
    const int top = m_page.style.top + dy;
    if (left <= 0 || top <= 0 || (dx == 0 && dy == 0))
        return false;
    m_page.style.left = left;
    m_page.style.top = top;
    return true;
}

void PageSealer::SetCtrlPos(int x, int y) {
    move_to({x, y, m_display.width, m_display.height});
}

bool PageSealer::SetDisplayRect(int16_t left, int16_t top, int16_t width, int16_t height) {
    // A given width wins over a given height, and the picture keeps its proportions.
    const PixelSize natural = m_picture.size();
    int w = natural.width;
    int h = natural.height;
    if (width > 0 && natural.width > 0) {
        w = width;
        h = static_cast<int>(static_cast<double>(width) / natural.width * natural.height);
    } else if (height > 0 && natural.height > 0) {
        w = static_cast<int>(static_cast<double>(height) / natural.height * natural.width);
        h = height;
    }
    m_display = {left, top, w, h};
    move_to(m_display);
    return true;
}

void PageSealer::SetVisible(bool visible) {
    m_visible = visible;
    int x = m_page.style.left;
    int y = m_page.style.top;
    if (visible) {
        if (x == 0 && y == 0)
            x = y = 1;
        SetDisplayRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(m_display.width),
                       static_cast<int16_t>(m_display.height));
    } else {
        move_to({x, y, 0, 0});
    }
}

void PageSealer::SetDefaultSize(int16_t width, int16_t height) {
    if (width >= 0 && height >= 0)
        m_default_size = PixelSize{width, height};
}

bool PageSealer::SetOffsetPos(const std::string& element, int16_t offset_x, int16_t offset_y) {
    const auto found = m_page.rects.find(element);
    const ElementRect rect = found == m_page.rects.end() ? ElementRect{} : found->second;
    if (rect.left == 0 && rect.top == 0)
        return false;
    m_anchor = element;
    m_anchor_x = offset_x;
    m_anchor_y = offset_y;
    move_by(offset_x + rect.left, offset_y + rect.top);
    return true;
}

void PageSealer::recentre(PixelSize old_size, PixelSize new_size) {
    const int x = m_page.style.left;
    const int y = m_page.style.top;
    SetDisplayRect(static_cast<int16_t>(old_size.width / 2 + x - new_size.width / 2),
                   static_cast<int16_t>(old_size.height / 2 + y - new_size.height / 2),
                   static_cast<int16_t>(new_size.width), static_cast<int16_t>(new_size.height));
}

void PageSealer::place_at_seal_position() {
    if (!m_sign_position)
        return;
    const PixelSize size = m_picture.size();
    SetDisplayRect(static_cast<int16_t>(m_sign_position->first), static_cast<int16_t>(m_sign_position->second),
                   static_cast<int16_t>(size.width), static_cast<int16_t>(size.height));
}

bool PageSealer::DragBy(int dx, int dy) {
    return m_visible && !m_signed && move_by(dx, dy);
}

}  // namespace eseal
