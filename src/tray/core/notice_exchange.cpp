#include "tray/notice_exchange.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/utilities.h"
#include "platform/text.h"

namespace {

constexpr char kRequestTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                    "                                     "
                                    R"(<req v="1.0">)"
                                    "                                         "
                                    "<body><envsn>{envsn}</envsn></body>"
                                    "                                     "
                                    "</req>";
static_assert(sizeof kRequestTemplate - 1 == 207);

constexpr std::string_view kPlaceholder = "{envsn}";

/// The parser recurses for each level of nesting; a reply has three.
constexpr int kMaxDepth = 64;

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string query_value(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        if (is_unreserved(c))
            encoded += c;
        else
            encoded += platform::formatted("%%%02X", static_cast<unsigned char>(c));
    }
    return encoded;
}

/// Where the construct that starts at `from` ends: just past the first `end` after it, or the end of the text.
size_t past(std::string_view xml, size_t from, std::string_view end) {
    const size_t found = xml.find(end, from);
    return found == std::string_view::npos ? xml.size() : found + end.size();
}

/// Past the `>` that ends a tag, skipping quoted values, which may hold a `>`. Sets `empty` for a tag ended by `/>`.
size_t past_tag(std::string_view xml, size_t from, bool& empty) {
    char quote = 0;
    for (size_t i = from; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            empty = xml[i - 1] == '/';
            return i + 1;
        }
    }
    return xml.size();
}

bool starts_element_name(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

/// How deep the parser would nest, or deeper. A `</` counts only where it can close an element: one inside a comment,
/// a CDATA section or a declaration, or one before the first element, would otherwise let a reply hide its depth.
int depth_of(std::string_view xml) {
    int depth = 0;
    int deepest = 0;
    // A declaration ends at its first `>`, or at the first outside quotes: no `</` in between is taken for a close.
    size_t closes_from = 0;
    size_t i = xml.find('<');
    while (i < xml.size()) {
        const std::string_view rest = xml.substr(i);
        bool empty = false;
        if (rest.starts_with("<!--")) {
            i = past(xml, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = past(xml, i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            closes_from = std::max(closes_from, past_tag(xml, i + 2, empty));
            i = past(xml, i + 2, ">");
        } else if (rest.starts_with("</")) {
            if (i >= closes_from)
                depth = std::max(depth - 1, 0);
            i = past(xml, i + 2, ">");
        } else if (rest.size() > 1 && starts_element_name(static_cast<unsigned char>(rest[1]))) {
            i = past_tag(xml, i + 1, empty);
            if (!empty)
                deepest = std::max(deepest, ++depth);
        } else {
            i = past(xml, i + 1, ">");
        }
        i = xml.find('<', i);
    }
    return deepest;
}

std::string attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

std::string title_of(const TiXmlElement& element) {
    const TiXmlNode* first = element.FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text && text->Value() ? text->Value() : "";
}

}  // namespace

std::u16string notice_request_text(std::string_view env_sn) {
    std::string text = kRequestTemplate;
    text.replace(text.find(kPlaceholder), kPlaceholder.size(), xml_escaped(env_sn));
    return platform::to_utf16(text);
}

Bytes notice_request_body(std::string_view env_sn) {
    Bytes body;
    for (const char16_t unit : notice_request_text(env_sn)) {
        body.push_back(static_cast<uint8_t>(unit & 0xFF));
        body.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return body;
}

bool Utf16Order::operator()(const std::string& a, const std::string& b) const {
    return platform::to_utf16(a) < platform::to_utf16(b);
}

std::string channel_address(std::string_view url, std::string_view paramtype, const KeyIdentifiers& ids) {
    std::string address(url);
    if (paramtype == "entityid")
        address += "?uniqueid=" + query_value(ids.entity_id);
    else if (paramtype == "envsn")
        address += "?uniqueid=" + query_value(ids.env_sn);
    return address;
}

bool ParseNoticeReply(std::string_view reply, const KeyIdentifiers& ids, NoticeItems& items) {
    items = {};
    if (reply.size() > kMaxNoticeReplySize || depth_of(reply) > kMaxDepth)
        return false;
    TiXmlDocument document;
    document.Parse(std::string(reply).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root || std::string_view(root->Value()) != "res")
        return false;
    for (const TiXmlElement* link = root->FirstChildElement("link"); link; link = link->NextSiblingElement("link")) {
        const char* type = link->Attribute("type");
        if (!type)
            continue;
        const std::string title = title_of(*link);
        const std::string url = attribute(*link, "url");
        const std::string_view kind = type;
        if (kind == "link")
            items.links[title] = channel_address(url, attribute(*link, "paramtype"), ids);
        else if (kind == "notice")
            items.notices[title] = url;
        else if (kind == "ad")
            items.ads[title] = url;
    }
    return true;
}

bool is_web_address(std::string_view address) {
    const std::string lower = platform::ascii_lower(address.substr(0, 8));
    const size_t host = lower.starts_with("http://") ? 7 : lower.starts_with("https://") ? 8 : 0;
    if (host == 0 || address.size() == host)
        return false;
    const char first = address[host];
    return first != '/' && first != '?' && first != '#' &&
           std::ranges::none_of(address, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}
