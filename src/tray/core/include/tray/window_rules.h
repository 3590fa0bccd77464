#pragma once

#include <string>
#include <vector>

#include "tray/notice_exchange.h"

/// How the tray's windows behave, apart from how they look.

/// Hides a window after `duration` seconds with the pointer off it. While the pointer rests on the window the count
/// stands still; with a duration of 0 or less the window stays until it is closed.
class HideCountdown {
public:
    void start(int duration) {
        m_duration = duration;
        m_count = 0;
    }
    /// Called once a second. True when the window is to hide now.
    bool tick(bool pointer_on_window);

private:
    int m_duration = 0;
    int m_count = 0;
};

/// Three channel tabs over any number of channels, with arrows to page through them once there are four or more.
class ChannelTabs {
public:
    static constexpr size_t kVisibleTabs = 3;

    void set(const TitledAddresses& links);

    /// The titles of the tabs that show, left to right.
    std::vector<std::string> visible_titles() const;
    bool has_arrows() const { return m_titles.size() > kVisibleTabs; }
    bool can_go_left() const { return has_arrows() && m_first > 0; }
    bool can_go_right() const { return has_arrows() && m_first + kVisibleTabs < m_titles.size(); }

    /// Each gives the address to show now; a move that cannot be made gives nothing and changes nothing.
    std::optional<std::string> go_left();
    std::optional<std::string> go_right();
    std::optional<std::string> address_of_tab(size_t tab) const;

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_addresses;
    size_t m_first = 0;
};

/// The notice bar's text: each title loses one leading character a tick until it is gone, and then the next title
/// starts whole, after the last the first again. How far it has scrolled carries over to a new set of notices.
class NoticeTicker {
public:
    void set(const TitledAddresses& notices);
    /// The text to show at this tick.
    std::string tick();
    /// The address of the notice that scrolls now.
    std::string current_address() const;
    bool empty() const { return m_notices.empty(); }

private:
    std::vector<std::pair<std::u16string, std::string>> m_notices;
    size_t m_current = 0;
    size_t m_scrolled = 0;
};
