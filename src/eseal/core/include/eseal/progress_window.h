#pragma once

#include "eseal/sign_util.h"

namespace eseal {

/// Keeps the engine's progress window open for as long as it lives, however the sealing ends.
class ProgressWindow {
public:
    explicit ProgressWindow(CSignUtil& engine) : m_engine(engine) { m_engine.CreateProgressDlg(); }
    ~ProgressWindow() { m_engine.CloseProgressDlg(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    CSignUtil& m_engine;
};

}  // namespace eseal
