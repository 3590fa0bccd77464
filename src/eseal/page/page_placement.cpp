// Where the web-page seal stands on its page, and how large it is shown.

#include "eseal/page_sealer.h"

namespace eseal {

// Changes only the style in the snapshot. It reaches the page when the script applies the view,
// and the next SetPage() replaces it with what the script reports.
void PageSealer::MoveCtrl(const ElementRect& rect) {
    m_page.style.left = rect.left;
    m_page.style.top = rect.top;
    m_page.style.height = rect.height;
    m_page.style.width = rect.width;
}

bool PageSealer::MoveCtrlBy(int dx, int dy) {
    // Set before the check, so a refused move also leaves the element positioned absolutely.
    m_page.style.absolute = true;
    const int left = m_page.style.left + dx;
    const int top = m_page.style.top + dy;
    // Both coordinates must stay above 0, or neither changes: from (5, 40), a move by (-5, 10)
    // would give (0, 50) and leaves the seal at (5, 40).
    if (left <= 0 || top <= 0 || (dx == 0 && dy == 0))
        return false;
    m_page.style.left = left;
    m_page.style.top = top;
    return true;
}

ElementRect PageSealer::GetElementRect(const std::string& name) const {
    const auto found = m_page.rects.find(name);
    return found == m_page.rects.end() ? ElementRect{} : found->second;
}

// The size comes from m_rcDisplay and not from the style, whose size is 0 by 0 after
// SetVisible(false).
void PageSealer::SetCtrlPos(int x, int y) {
    MoveCtrl({x, y, m_rcDisplay.width, m_rcDisplay.height});
}

bool PageSealer::SetDisplayRect(int16_t left, int16_t top, int16_t width, int16_t height) {
    // A given width wins over a given height, and the picture keeps its proportions.
    const PixelSize natural = m_picMgr.size();
    int w = natural.width;
    int h = natural.height;
    // For a picture of 200 by 100, a width of 100 gives 100 by 50 whatever the height says, and a
    // width of 0 with a height of 50 gives the same. With neither, the natural size stays. The
    // checks on the natural size prevent a division by zero.
    if (width > 0 && natural.width > 0) {
        w = width;
        // The fraction is cut off, not rounded: 150 by 100 at a width of 100 becomes 100 by 66.
        h = static_cast<int>(static_cast<double>(width) / natural.width * natural.height);
    } else if (height > 0 && natural.height > 0) {
        w = static_cast<int>(static_cast<double>(height) / natural.height * natural.width);
        h = height;
    }
    m_rcDisplay = {left, top, w, h};
    MoveCtrl(m_rcDisplay);
    return true;
}

void PageSealer::SetVisible(bool visible) {
    m_bVisible = visible;
    auto [x, y] = GetCtrlPos();
    if (visible) {
        // Only the exact corner is moved, to (1, 1); a place such as (0, 30) is kept.
        if (x == 0 && y == 0)
            x = y = 1;
        SetDisplayRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(m_rcDisplay.width),
                       static_cast<int16_t>(m_rcDisplay.height));
    } else {
        // Hiding shrinks the element to nothing but keeps its place. m_rcDisplay is left alone, so
        // showing the seal again finds its former size.
        MoveCtrl({x, y, 0, 0});
    }
}

void PageSealer::SetDefaultSize(int16_t width, int16_t height) {
    // One negative number discards the pair, and the earlier default stays. Verify() uses the
    // default when a new picture has another size.
    if (width >= 0 && height >= 0)
        m_szDefault = PixelSize{width, height};
}

bool PageSealer::SetOffsetPos(const std::string& element, int16_t offset_x, int16_t offset_y) {
    const ElementRect rect = GetElementRect(element);
    // An element that the page did not report reads as (0, 0). The call then fails and an earlier
    // anchor stays in force.
    if (rect.left == 0 && rect.top == 0)
        return false;
    // From now on each SetPage() puts the seal at the element's place plus these offsets: an
    // element at left 200 with an offset of 10 puts it at 210. reset_seal() ends this.
    m_sAnchorElement = element;
    m_nAnchorOffsetX = offset_x;
    m_nAnchorOffsetY = offset_y;
    MoveCtrlBy(offset_x + rect.left, offset_y + rect.top);
    return true;
}

// For 100 by 100 at (50, 50) and a new size of 60 by 40, the corner moves to (70, 80), and the
// centre stays at (100, 100). Halves are whole numbers, so odd sizes may shift it by a pixel.
void PageSealer::recentre(PixelSize old_size, PixelSize new_size) {
    const auto [x, y] = GetCtrlPos();
    SetDisplayRect(static_cast<int16_t>(old_size.width / 2 + x - new_size.width / 2),
                   static_cast<int16_t>(old_size.height / 2 + y - new_size.height / 2),
                   static_cast<int16_t>(new_size.width), static_cast<int16_t>(new_size.height));
}

void PageSealer::place_at_seal_position() {
    // The position is read from the stored seal by VerifyFormFields(). Until there is one, the
    // seal stays where it is.
    if (!m_ptSignPos)
        return;
    const PixelSize size = m_picMgr.size();
    SetDisplayRect(static_cast<int16_t>(m_ptSignPos->first), static_cast<int16_t>(m_ptSignPos->second),
                   static_cast<int16_t>(size.width), static_cast<int16_t>(size.height));
}

bool PageSealer::DragBy(int dx, int dy) {
    // The order matters: a hidden or sealed control never reaches MoveCtrlBy(), which would make
    // its style absolute even without moving it.
    return m_bVisible && !m_bSigned && MoveCtrlBy(dx, dy);
}

}  // namespace eseal
