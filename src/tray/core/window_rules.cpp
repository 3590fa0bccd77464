#include "tray/window_rules.h"

#include "platform/text.h"

bool HideCountdown::tick(bool pointer_on_window) {
    if (pointer_on_window || m_duration <= 0)
        return false;
    return ++m_count > m_duration;
}

void ChannelTabs::set(const TitledAddresses& links) {
    m_titles.clear();
    m_addresses.clear();
    m_first = 0;
    for (const auto& [title, address] : links) {
        m_titles.push_back(title);
        m_addresses.push_back(address);
    }
}

std::vector<std::string> ChannelTabs::visible_titles() const {
    const size_t end = std::min(m_titles.size(), m_first + kVisibleTabs);
    return {m_titles.begin() + static_cast<std::ptrdiff_t>(m_first),
            m_titles.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::optional<std::string> ChannelTabs::go_left() {
    if (!can_go_left())
        return std::nullopt;
    --m_first;
    return m_addresses[m_first];
}

std::optional<std::string> ChannelTabs::go_right() {
    if (!can_go_right())
        return std::nullopt;
    ++m_first;
    return m_addresses[m_first];
}

std::optional<std::string> ChannelTabs::address_of_tab(size_t tab) const {
    if (tab >= kVisibleTabs || m_first + tab >= m_addresses.size())
        return std::nullopt;
    return m_addresses[m_first + tab];
}

void NoticeTicker::set(const TitledAddresses& notices) {
    m_notices.clear();
    for (const auto& [title, address] : notices)
        m_notices.emplace_back(platform::to_utf16(title), address);
    m_current = 0;
}

std::string NoticeTicker::tick() {
    if (m_notices.empty())
        return {};
    if (m_scrolled >= m_notices[m_current].first.size()) {
        m_scrolled = 0;
        m_current = (m_current + 1) % m_notices.size();
    }
    return platform::from_utf16(std::u16string_view(m_notices[m_current].first).substr(m_scrolled++));
}

std::string NoticeTicker::current_address() const {
    return m_notices.empty() ? std::string() : m_notices[m_current].second;
}
