/*
 * Turns sign settings into fields with fixed positions in page space, either on a numbered page or
 * beside the hits of a keyword. place_sign_fields feeds the settings in order to one Placement,
 * which works out a box, moves it inside the page's lower left corner and stores it unless a
 * signature already sits there. The searcher and the growing list are shared by all settings. When
 * a setting ends the run, the fields placed before it are still returned.
 */
#include "docview/sign_field_placement.h"

#include <algorithm>
#include <cmath>

#include "common/log.h"
#include "docview/text_searcher.h"
#include "pdfengine/page_transform.h"
#include "pdfengine/pdf_engine.h"

namespace {

/// In page space. Its numbers come from a web page, so they are added up as doubles.
struct FieldBox {
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
};

std::ostream& operator<<(std::ostream& out, const FieldBox& box) {
    return out << "l = " << box.left << ", b = " << box.bottom << ", r = " << box.left + box.width
               << ", t = " << box.bottom + box.height;
}

/// A field that is as wide and high on screen as the position says. Empty on a page that takes no fields.
FieldBox box_at(double left, double bottom, const SignFieldInfo& position, int rotation) {
    const double width = position.SigWidth;
    const double height = position.SigHeight;
    // On a page turned by 90 degrees the sides swap: a field 80 wide and 30 high on screen becomes
    // 30 wide and 80 high in page space. The empty box for other turns is refused later by
    // make_sign_field.
    switch (rotation) {
        case 0: return {left, bottom, width, height};
        case 90: return {left, bottom, height, width};
        default: return {};
    }
}

/// On screen the field hangs from the keyword's lower right corner, moved right and up by the offsets.
FieldBox box_after_keyword(const SignFieldInfo& position, const SignFieldInfo& hit, const PdfPageInfo& page) {
    const double shown_left = static_cast<double>(hit.SigLeft) + hit.SigWidth + position.OffsetX;
    const double shown_top = static_cast<double>(hit.SigBottom) + position.OffsetY;
    const PageTransform transform(page, 0, 1);
    // Hits are measured upwards from the bottom of the shown page, while the transform measures
    // downwards from its top, hence the subtraction from the shown height.
    const PagePoint anchor = transform.unmap({shown_left, transform.map(page.box()).height() - shown_top});
    // The anchor is the field's upper left corner on screen. On an upright page with its origin at
    // zero, a hit at left 100, width 40, bottom 500 with offsets 5 and 10 gives the corner 145,
    // 510, so a field 30 high starts at 480. After a turn by 90 degrees that corner is already the
    // lower left one in page space.
    const double bottom = page.rotation == 0 ? static_cast<double>(anchor.y) - position.SigHeight : anchor.y;
    return box_at(anchor.x, bottom, position, page.rotation);
}

// Keeps references to the engine and the signatures, so both must outlive it.
class Placement {
public:
    Placement(const PDFEngine& engine, const std::vector<SignatureMark>& signatures, bool locator_first)
        : m_engine(engine), m_signatures(signatures), m_searcher(engine, locator_first) {}

    /// False when the settings that follow are not to be looked at.
    bool add(const SigSetting& setting) {
        if (setting.SigPos.SignPage != 0) {
            add_on_page(setting);
            return true;
        }
        if (setting.SigPos.SearchKeyWord.empty()) {
            QZ_LOG(kInfo) << "neither set signpage nor set keyword";
            return false;
        }
        // A searcher that cannot be opened costs only this setting, and the next ones still get
        // their turn. A failed keyword search ends the whole run.
        return !can_search() || add_by_keyword(setting);
    }

    const std::vector<SigSetting>& fields() const { return m_fields; }

private:
    /// The locator reads the document a second time, so it is opened only when a keyword needs it.
    bool can_search() {
        // A failure is remembered like a success, so the document is opened at most once and the
        // error is logged once.
        if (!m_can_search) {
            m_can_search = m_searcher.open_for_search();
            if (!*m_can_search)
                QZ_LOG(kError) << "init search instance failed";
        }
        return *m_can_search;
    }

    void add_on_page(const SigSetting& setting) {
        const SignFieldInfo& position = setting.SigPos;
        QZ_LOG(kInfo) << "setting the signpage, page = " << position.SignPage;
        // Negative numbers count from the end: of 10 pages, -1 gives 10 and -3 gives 8. Going back
        // too far gives 0, which make_sign_field turns away.
        const int page =
            position.SignPage > 0 ? position.SignPage : std::max(0, m_engine.page_count() + position.SignPage + 1);
        const int rotation = m_engine.get_page_info(page).rotation;
        make_sign_field(setting, page, box_at(position.SigLeft, position.SigBottom, position, rotation));
    }

    bool add_by_keyword(const SigSetting& setting) {
        const SignFieldInfo& position = setting.SigPos;
        // Index 0 asks search_text for all the hits, and each of them gets a field of its own
        // below.
        const int index = position.bSearchAll ? 0 : position.KeyWordIndex;
        QZ_LOG(kInfo) << "keyword index = " << index;
        const auto hits = m_searcher.search_text(position.SearchKeyWord, index);
        if (!hits) {
            QZ_LOG(kError) << "search_text failed";
            return false;
        }
        for (const SignFieldInfo& hit : *hits)
            if (const PdfPageInfo page = m_engine.get_page_info(hit.SignPage); page.has_size())
                make_sign_field(setting, hit.SignPage, box_after_keyword(position, hit, page));
        return true;
    }

    // The setting is taken by value because its position is overwritten before it is moved into
    // the list.
    void make_sign_field(SigSetting field, int page, FieldBox box) {
        if (box.width <= 0 || box.height <= 0) {
            QZ_LOG(kError) << "sign position is empty";
            QZ_LOG(kInfo) << "sign field pdf positon: " << box;
            return;
        }
        const PagePoint corner = m_engine.get_page_info(page).origin;
        // The box is shifted and not cut, so it keeps its size.
        box.left = std::max<double>(box.left, corner.x);
        box.bottom = std::max<double>(box.bottom, corner.y);
        QZ_LOG(kInfo) << "ini:" << box;
        QZ_LOG(kInfo) << "Ini:signpage = " << page;
        if (page <= 0 || is_signed(page, box))
            return;

        SignFieldInfo& position = field.SigPos;
        position.SignPage = page;
        position.OffsetX = position.OffsetY = 0;
        position.SigLeft = truncated(box.left);
        position.SigBottom = truncated(box.bottom);
        position.SigWidth = truncated(box.width);
        position.SigHeight = truncated(box.height);
        m_fields.push_back(std::move(field));
        QZ_LOG(kInfo) << "sign field pdf positon: " << box;
    }

    bool is_signed(int page, const FieldBox& box) const {
        // Only the centres are compared, with a tolerance of one unit on each axis, so that small
        // rounding differences still count as the same place.
        return std::ranges::any_of(m_signatures, [&](const SignatureMark& signature) {
            const PagePoint centre = signature.rect.centre();
            return signature.page == page && std::abs(centre.x - (box.left + box.width / 2)) <= 1 &&
                   std::abs(centre.y - (box.bottom + box.height / 2)) <= 1;
        });
    }

    const PDFEngine& m_engine;
    const std::vector<SignatureMark>& m_signatures;
    MHQTextSearcher m_searcher;
    std::optional<bool> m_can_search;
    std::vector<SigSetting> m_fields;
};

}  // namespace

std::vector<SigSetting> place_sign_fields(const std::vector<SigSetting>& settings, const PDFEngine& engine,
                                          const std::vector<SignatureMark>& signatures, bool locator_first) {
    Placement placement(engine, signatures, locator_first);
    for (const SigSetting& setting : settings)
        if (!placement.add(setting))
            break;
    return placement.fields();
}
