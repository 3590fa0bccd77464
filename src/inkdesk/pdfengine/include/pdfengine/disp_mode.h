#pragma once

#include <QImage>
#include <atomic>
#include <map>

#include "pdfengine/page_layout.h"
#include "pdfengine/page_transform.h"
#include "pdfengine/render_worker.h"
#include "platform/message_port.h"

class PDFEngine;
class QPainter;

/// Posted to a display mode's view for each page that it has tried to render. wParam is the page.
constexpr uint32_t WM_PDFVIEW_RENDERED = 1128;

/// Lays the pages of a document out in a column, renders those near the visible part in the background, keeps just
/// these, and draws them. All calls come from the view's thread.
class CDispMode {
public:
    virtual ~CDispMode();

    /// The engine must stay open until `StopWorker`.
    void StartWorker(PDFEngine& engine);
    void StopWorker();
    void SetNotifyTarget(platform::WindowHandle window, uint32_t message);
    void set_paused(bool paused);
    /// Whether pages are given a shadow, and a white sheet until they are rendered.
    void set_draws_frames(bool draws_frames) { m_draws_frames = draws_frames; }
    /// Screen pixels to the layout pixel, for pages that are rendered from now on.
    void set_pixel_ratio(double ratio) { m_pixel_ratio = ratio; }

    /// Null before `StartWorker`.
    PDFEngine* engine() const { return m_engine; }

    void SetLayout(const DisplaySetting& setting);
    const PageLayout& layout() const { return m_layout; }
    int GetLayoutWidth() const { return m_layout.width(); }
    int GetLayoutHeight() const { return m_layout.height(); }
    std::optional<PageRect> GetPageRect(int page) const;
    std::vector<int> GetVisiblePages(const QRect& visible) const;

    /// Between page space and layout space. Nothing when the page is not there or has no size.
    std::optional<PageTransform> page_transform(int page) const;

    /// Renders the visible pages and then two on either side, and forgets all others.
    void RequestPages(const QRect& visible);

    /// Draws what lies in `area`. The painter and the area are in layout space.
    virtual void Draw(QPainter& painter, const QRect& area) const;

    /// The page as rendered for the present layout; null while there is none.
    QImage lookup_cache(int page) const;
    void clear_page_cache();

protected:
    explicit CDispMode(PageSpacing spacing) : m_spacing(spacing) {}

private:
    struct PageCacheEntry {
        int width;
        int rotation;
        QImage pixmap;
    };

    bool is_current(int page, const PageCacheEntry& entry) const;
    void prune_cache(const std::vector<int>& wanted);
    void render(int page, const std::stop_token& stop);
    void Notify(int page) const;

    PageSpacing m_spacing;
    PDFEngine* m_engine = nullptr;
    bool m_draws_frames = true;
    std::atomic<double> m_pixel_ratio = 1;

    /// Guards what the worker shares. Only the view's thread changes the layout, so it may read that freely.
    mutable std::mutex m_mutex;
    PageLayout m_layout;
    std::map<int, PageCacheEntry> m_cache;
    platform::WindowHandle m_notify_window = platform::WindowHandle::kNone;
    uint32_t m_notify_message = 0;

    std::optional<RenderWorker> m_worker;
};

/// The pages as they are read.
class CPdfDispModeContinues final : public CDispMode {
public:
    CPdfDispModeContinues() : CDispMode({.between = 8, .after_last = 8}) {}
};

/// Thumbnails, each with its number below it.
class CPdfDispModeThumb final : public CDispMode {
public:
    static constexpr int kGap = 30;

    CPdfDispModeThumb() : CDispMode({.between = kGap, .after_last = kGap + PageLayout::kMargin}) {}

    void Draw(QPainter& painter, const QRect& area) const override;
};

inline QRect to_qrect(const PageRect& rect) {
    return {rect.left, rect.top, rect.width(), rect.height()};
}
