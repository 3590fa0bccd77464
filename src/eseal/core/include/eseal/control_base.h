#pragma once

#include <string>

namespace eseal {

/// What the word-processor and spreadsheet controls share as objects that float over a document: a tip and a position
/// lock. The office suite itself draws, clips and drags them.
class CCOleControl {
public:
    virtual ~CCOleControl() = default;

    /// Markup, as CSignUtil::GetTipHtml gives it. Empty for no tip.
    const std::string& tip_text() const { return m_tip_text; }
    void set_tip_text(std::string markup) { m_tip_text = std::move(markup); }

    bool movable() const { return m_movable; }
    /// False locks the seal's position. A derived control extends this to tell its host.
    virtual void SetMovable(bool movable) { m_movable = movable; }

    /// The user has dragged the seal by so many pixels. False when it is locked and has to stay where it was.
    bool DragMove(int dx, int dy) {
        if (m_movable && (dx != 0 || dy != 0))
            OnMoved(dx, dy);
        return m_movable;
    }

protected:
    virtual void OnMoved(int /*dx*/, int /*dy*/) {}

private:
    std::string m_tip_text;
    bool m_movable = true;
};

}  // namespace eseal
