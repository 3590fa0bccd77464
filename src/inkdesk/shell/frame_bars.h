#pragma once

#include <span>
#include <string>

#include "command_set.h"
#include "common/app_config.h"

class QLabel;
class QMainWindow;
class QMenu;

/// The frame's menu bar and toolbar.
class FrameBars {
public:
    using OpenFile = std::function<void(const std::string& path)>;

    FrameBars(QMainWindow& frame, const CommandSet& commands, const AppConfig& config, const OpenFile& open_recent);

    /// A count of 0 shows nothing.
    void show_page_number(int page, int count);

private:
    void build_menus(QMainWindow& frame, const AppConfig& config, const OpenFile& open_recent);
    void build_toolbar(QMainWindow& frame, const AppConfig& config);
    /// Groups are parted by separators.
    void add(QWidget* bar, std::initializer_list<std::initializer_list<Command>> groups) const;

    const CommandSet& m_commands;
    QLabel* m_page_number = nullptr;
};
