#pragma once

#include <optional>

#include "common/json_param.h"
#include "locator/text_locator.h"

class PDFEngine;

/// Finds the keywords of sign fields in the document on screen, in two ways of which one backs the other up: with the
/// keyword locator (method 1) and in the engine's page text (method 2).
///
/// Each hit has its page and its rectangle in whole points from the lower left corner of the page as it is shown.
class MHQTextSearcher {
public:
    using Hits = std::vector<SignFieldInfo>;

    MHQTextSearcher(const PDFEngine& engine, bool locator_first);

    /// False when the locator cannot read the document or may not. Nothing is to be searched then.
    bool open_for_search();

    /// Index n gives the n-th occurrence and -n the n-th from the end; unset counts as 1. 0 gives all, even if that
    /// is none. Nothing when the keyword is not found as asked.
    std::optional<Hits> search_text(const std::string& keyword, int index);

private:
    std::optional<Hits> search_by_locator(const std::string& keyword, int index);
    std::optional<Hits> search_by_page_text(const std::string& keyword, int index) const;
    void search_page_text(int page, std::u32string_view keyword, Hits& hits) const;

    const PDFEngine& m_engine;
    bool m_locator_first;
    TextLocator m_locator;
};
