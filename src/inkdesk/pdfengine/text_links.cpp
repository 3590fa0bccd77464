#include "text_links.h"

#include <QString>
#include <algorithm>

namespace {

using Text = std::u32string_view;

bool starts_address(Text text, size_t at) {
    const Text rest = text.substr(at);
    if (!rest.starts_with(U"http://") && !rest.starts_with(U"https://") && !rest.starts_with(U"www."))
        return false;
    return at == 0 || !(QChar::isLetterOrNumber(text[at - 1]) || text[at - 1] == U'/');
}

Text first_word(Text text) {
    return {text.begin(), std::find_if(text.begin(), text.end(), [](char32_t c) { return QChar::isSpace(c); })};
}

Text without_punctuation(Text word) {
    if (word.ends_with(U',') || word.ends_with(U'.'))
        word.remove_suffix(1);
    if (word.ends_with(U')') && word.find(U'(') == Text::npos)
        word.remove_suffix(1);
    return word;
}

PageBox united(const PageBox& a, const PageBox& b) {
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

bool overlap(const PageBox& a, const PageBox& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.bottom, b.bottom) < std::min(a.top, b.top);
}

void add_link(Text address, const PageBox& rect, std::vector<PdfLink>& links) {
    constexpr size_t kShortestHost = Text(U"www.a").size();
    const bool has_scheme = address.starts_with(U"http");
    if (!has_scheme && address.find(U'.', kShortestHost) == Text::npos)
        return;
    if (std::ranges::any_of(links, [&](const PdfLink& link) { return overlap(link.rect.widened(), rect.widened()); }))
        return;
    const std::string uri = QString::fromUcs4(address.data(), std::ssize(address)).toStdString();
    links.insert(links.begin(), {rect, has_scheme ? uri : "http://" + uri});
}

}  // namespace

void add_text_links(const ExtractedText& page, std::vector<PdfLink>& links) {
    const Text text = page.text;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!starts_address(text, at))
            continue;
        const Text word = first_word(text.substr(at));
        const Text address = without_punctuation(word);
        add_link(address, united(page.boxes[at], page.boxes[at + address.size() - 1]), links);
        at += word.size();
    }
}
