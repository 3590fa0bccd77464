#include "framework/document.h"

#include <algorithm>

#include "framework/doc_view.h"

void MHQDocument::SetPath(const std::string& path) {
    m_path = path;
    m_title = platform::Path(path).stem();
}

void MHQDocument::AddView(MHQDocView* view) {
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void MHQDocument::RemoveView(MHQDocView* view) {
    std::erase(m_views, view);
}

void MHQDocument::UpdateAllViews(int type, intptr_t a, intptr_t b) {
    // By index: an update may run a modal dialog, during which views come and go.
    for (size_t i = 0; i < m_views.size(); ++i)  // NOLINT(modernize-loop-convert)
        m_views[i]->OnUpdate(type, a, b);
}
