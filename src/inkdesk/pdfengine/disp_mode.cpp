/*
 * Lays out pages, keeps their rendered pictures in a cache and paints them. `RequestPages` trims
 * the cache and queues pages for the worker, whose `render` stores a picture and posts a message
 * to the notify window. `Draw` never renders: it paints what the cache holds at that moment.
 * `m_mutex` guards the cache, the notify target and changes to the layout. Some methods, such as
 * `GetVisiblePages`, read the layout without it and so must not run at the same time as
 * `SetLayout`.
 */
#include "pdfengine/disp_mode.h"

#include <QPainter>
#include <cmath>

#include "pdfengine/pdf_engine.h"

namespace {

constexpr int kPagesAhead = 2;
constexpr int kShadowOffset = 4;
constexpr QColor kShadowColour(64, 64, 64);

/// Enough for A4 at 800%. A larger page is rendered smaller and stretched.
constexpr double kMaxRenderPixels = 36e6;

QImage render_for_place(PDFEngine& engine, int page, const PageRect& place, double pixel_ratio,
                        const std::stop_token& stop) {
    const int width = engine.get_page_info(page).lies_sideways(place.rotation) ? place.height() : place.width();
    // A place of 12000 by 12000 has 144e6 pixels, so the scale is at most sqrt(36 / 144) = 0.5,
    // which renders 6000 by 6000. Dividing twice as doubles avoids an int overflow in the product.
    // The same scale, set as the device pixel ratio, makes the picture cover its place again.
    const double scale = std::min(pixel_ratio, std::sqrt(kMaxRenderPixels / place.width() / place.height()));
    QImage pixmap = engine.render_page(page, std::max(1, truncated(width * scale)), place.rotation, stop);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

void draw_page(QPainter& painter, const QRect& place, const QImage& pixmap) {
    // Rounding leaves a picture a pixel off the size of its place. Stretching that away would blur it.
    painter.save();
    painter.setClipRect(place, Qt::IntersectClip);
    painter.drawImage(place.topLeft(), pixmap);
    painter.restore();
}

}  // namespace

CDispMode::~CDispMode() {
    // The worker's callback uses `this`, so it has to end before the members are destroyed.
    StopWorker();
}

void CDispMode::StartWorker(PDFEngine& engine) {
    // `render` reads `m_engine` without a lock, so the old worker must be gone before the pointer
    // changes.
    StopWorker();
    m_engine = &engine;
    m_worker.emplace([this](int page, const std::stop_token& stop) { render(page, stop); });
}

void CDispMode::StopWorker() {
    m_worker.reset();
}

void CDispMode::SetNotifyTarget(platform::WindowHandle window, uint32_t message) {
    const std::lock_guard lock(m_mutex);
    m_notify_window = window;
    m_notify_message = message;
}

void CDispMode::set_paused(bool paused) {
    if (m_worker)
        m_worker->set_paused(paused);
}

void CDispMode::SetLayout(const DisplaySetting& setting) {
    if (!m_engine)
        return;
    // The page sizes are gathered before the lock is taken, so that the worker does not wait for
    // them. Cached pictures stay; `is_current` rejects those that no longer fit.
    std::vector<PdfPageInfo> pages;
    for (int page = 1; page <= m_engine->page_count(); ++page)
        pages.push_back(m_engine->get_page_info(page));
    const std::lock_guard lock(m_mutex);
    m_layout = PageLayout(pages, setting, m_spacing);
}

std::optional<PageRect> CDispMode::GetPageRect(int page) const {
    const std::lock_guard lock(m_mutex);
    const PageRect* rect = m_layout.rect(page);
    return rect ? std::optional(*rect) : std::nullopt;
}

std::vector<int> CDispMode::GetVisiblePages(const QRect& visible) const {
    return m_layout.visible_pages(visible.y(), visible.y() + visible.height());
}

std::optional<PageTransform> CDispMode::page_transform(int page) const {
    const PageRect* rect = m_layout.rect(page);
    if (!rect || !m_engine->get_page_info(page).has_size())
        return std::nullopt;
    return PageTransform(m_engine->get_page_info(page), *rect);
}

void CDispMode::RequestPages(const QRect& visible) {
    std::vector<int> pages = GetVisiblePages(visible);
    if (!pages.empty()) {
        const int first = pages.front();
        const int last = pages.back();
        // Neighbours follow the visible pages, nearest first: with 5 and 6 visible the order is 5,
        // 6, 7, 4, 8, 3. Numbers outside the document have no rect and are left out.
        for (int distance = 1; distance <= kPagesAhead; ++distance)
            for (const int page : {last + distance, first - distance})
                if (m_layout.rect(page))
                    pages.push_back(page);
    }
    prune_cache(pages);
    if (m_worker)
        m_worker->request(pages);
}

void CDispMode::Draw(QPainter& painter, const QRect& area) const {
    // The area is extended upwards because a page that ends just above it can still cast its
    // shadow into it.
    for (const int page : GetVisiblePages(area.adjusted(0, -m_spacing.between, 0, 0))) {
        const QRect place = to_qrect(*m_layout.rect(page));
        if (m_draws_frames) {
            painter.fillRect(place.translated(kShadowOffset, kShadowOffset), kShadowColour);
            painter.fillRect(place, Qt::white);
        }
        if (const QImage pixmap = lookup_cache(page); !pixmap.isNull())
            draw_page(painter, place, pixmap);
    }
}

// Takes no lock itself: both callers already hold `m_mutex`.
bool CDispMode::is_current(int page, const PageCacheEntry& entry) const {
    const PageRect* rect = m_layout.rect(page);
    return rect && rect->width() == entry.width && rect->rotation == entry.rotation;
}

QImage CDispMode::lookup_cache(int page) const {
    const std::lock_guard lock(m_mutex);
    const auto entry = m_cache.find(page);
    return entry != m_cache.end() && is_current(page, entry->second) ? entry->second.pixmap : QImage();
}

void CDispMode::prune_cache(const std::vector<int>& wanted) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_cache, [&](const auto& entry) {
        return std::ranges::find(wanted, entry.first) == wanted.end() || !is_current(entry.first, entry.second);
    });
}

void CDispMode::clear_page_cache() {
    prune_cache({});
}

void CDispMode::render(int page, const std::stop_token& stop) {
    const auto rect = GetPageRect(page);
    if (!rect || !lookup_cache(page).isNull())
        return;
    if (QImage pixmap = render_for_place(*m_engine, page, *rect, m_pixel_ratio, stop); !pixmap.isNull()) {
        const std::lock_guard lock(m_mutex);
        // The layout may have changed during rendering, so the entry records the size and rotation
        // that it was made for. The lock ends with this block, before `Notify` takes it again.
        m_cache[page] = {rect->width(), rect->rotation, std::move(pixmap)};
    }
    Notify(page);
}

void CDispMode::Notify(int page) const {
    const std::lock_guard lock(m_mutex);
    platform::post_message(m_notify_window, {m_notify_message, static_cast<uint64_t>(page)});
}

void CPdfDispModeThumb::Draw(QPainter& painter, const QRect& area) const {
    CDispMode::Draw(painter, area);
    painter.save();
    painter.setPen(Qt::white);
    // A number stands in the gap below its page, so a page that ends up to `kGap` above the area
    // may still need its label painted.
    for (const int page : GetVisiblePages(area.adjusted(0, -kGap, 0, 0))) {
        const PageRect& rect = *layout().rect(page);
        const QRect label(rect.left, rect.bottom + 6, rect.width(), kGap - 6);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, QString::number(page));
    }
    painter.restore();
}
