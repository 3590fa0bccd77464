#include "keyword_search.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace locator {
namespace {

using Places = std::span<const BytePlace>;

bool crosses_lines(const BytePlace& first, const BytePlace& last) {
    return (first.bottom != last.bottom && last.left <= first.left) ||
           (first.left != last.left && last.bottom + last.size <= first.bottom);
}

TextHit hit_of(int page, Places places) {
    double bottom = places.front().bottom;
    double top = bottom + places.front().size;
    for (const BytePlace& place : places.first(places.size() - 1)) {
        bottom = std::min(bottom, place.bottom);
        top = std::max(top, place.bottom + place.size);
    }
    return {page, static_cast<float>(places.front().left), static_cast<float>(bottom),
            static_cast<float>(places.back().left + places.back().size), static_cast<float>(top)};
}

/// Text is made bold by printing it twice.
bool same_place(const TextHit& a, const TextHit& b) {
    const auto near = [](float x, float y) { return std::abs(x - y) <= 1; };
    return a.page == b.page && near(a.left, b.left) && near(a.bottom, b.bottom) && near(a.right, b.right) &&
           near(a.top, b.top);
}

}  // namespace

KeywordSearch::KeywordSearch(std::string_view keyword, bool forward, size_t wanted)
    : m_keyword(keyword.substr(0, keyword.find('\0'))), m_forward(forward), m_wanted(wanted) {}

/// In the order of the search. Forwards they do not overlap; backwards they may.
std::vector<size_t> KeywordSearch::occurrences(const EncodedPage& page) const {
    std::vector<size_t> starts;
    if (m_keyword.empty())
        return starts;
    for (size_t at = 0; (at = page.bytes.find(m_keyword, at)) != std::string::npos;) {
        const bool whole = page.places[at].starts_character;
        if (whole)
            starts.push_back(at);
        at += whole && m_forward ? m_keyword.size() : 1;
    }
    if (!m_forward)
        std::ranges::reverse(starts);
    return starts;
}

void KeywordSearch::search_page(int number, const EncodedPage& page) {
    for (const size_t start : occurrences(page)) {
        if (done())
            return;
        const Places places = Places(page.places).subspan(start, m_keyword.size());
        if (crosses_lines(places.front(), places.back())) {
            m_met_broken = true;
            continue;
        }
        const TextHit hit = hit_of(number, places);
        if (m_hits.empty() || !same_place(hit, m_hits.back()))
            m_hits.push_back(hit);
    }
}

}  // namespace locator
