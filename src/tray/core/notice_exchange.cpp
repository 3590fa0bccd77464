#include "tray/notice_exchange.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <vector>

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

constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

/// The reader takes the bytes after a multi-byte lead byte without looking at them, and so may step past the end of
/// the text by up to three bytes. These zeros stop it there.
constexpr size_t kReadAhead = 4;

std::string readable(std::string_view reply) {
    std::string text(reply);
    text.append(kReadAhead, '\0');
    return text;
}

/// Follows the XML reader through a text as far as it would read, as a loop where the reader recurses, and finds how
/// deeply it would nest elements. Apart from that loop, which walks the document and the elements as the reader does,
/// every step is one of the reader's own: white space (byte order marks included), names, attributes, text, CDATA,
/// comments, declarations and the constructs that it does not know, and its choice among these at each "<". So the
/// probe keeps step with it on any input: a byte of 0x7F and above that starts a name, a lead byte that swallows the
/// bytes after it in a text or a quoted value, a declaration's values. Where the reader would stop at an error, so does
/// the probe; at the one error that it does not check (a repeated attribute) it goes on, which can only find more
/// depth.
class DepthProbe final : public TiXmlNode {
public:
    DepthProbe() : TiXmlNode(TINYXML_UNKNOWN) {}

    /// How deeply the reader would nest elements in `text`. Afterwards `most_attributes` is the largest number of
    /// attributes of any element that it would read.
    int depth_of(const char* text) {
        std::vector<std::string> open;  // the end tag of each element that is being read, innermost last
        int deepest = 0;
        most_attributes = 0;
        const char* p = SkipWhiteSpace(text, kEncoding);
        const char* with_space = p;
        while (p && *p) {
            if (!open.empty() && *p != '<') {
                TiXmlText content("");
                p = content.Parse(IsWhiteSpaceCondensed() ? p : with_space, nullptr, kEncoding);
            } else if (!open.empty() && StringEqual(p, "</", false, kEncoding)) {
                p = past_end_tag(p, open.back());
                open.pop_back();
            } else {
                const std::unique_ptr<TiXmlNode> node(Identify(p, kEncoding));
                if (!node)
                    break;  // in an element an error; in the document the end of what is read
                if (node->ToElement()) {
                    deepest = std::max(deepest, static_cast<int>(open.size()) + 1);
                    p = past_start_tag(p, open, most_attributes);
                } else {
                    p = node->Parse(p, nullptr, kEncoding);
                }
            }
            with_space = p;
            p = SkipWhiteSpace(p, kEncoding);
        }
        return deepest;
    }

    int most_attributes = 0;

    void Print(FILE*, int) const override {}
    const char* Parse(const char*, TiXmlParsingData*, TiXmlEncoding) override { return nullptr; }
    TiXmlNode* Clone() const override { return nullptr; }
    bool Accept(TiXmlVisitor*) const override { return false; }

protected:
    void StreamIn(std::istream*, TIXML_STRING*) override {}

private:
    /// Past the start tag, as the reader reads an element. An element with content adds its end tag to `open`. Null
    /// where the reader stops.
    static const char* past_start_tag(const char* p, std::vector<std::string>& open, int& most_attributes) {
        p = SkipWhiteSpace(p, kEncoding);
        if (!p || *p != '<')
            return nullptr;
        std::string name;
        p = ReadName(SkipWhiteSpace(p + 1, kEncoding), &name, kEncoding);
        int attributes = 0;
        while (p && *p) {
            p = SkipWhiteSpace(p, kEncoding);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                open.push_back("</" + name);
                return p + 1;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, kEncoding);
            ++attributes;
            most_attributes = std::max(most_attributes, attributes);
        }
        return p;
    }

    /// Past the end tag of the innermost element. Null where the reader stops, at any other end tag.
    static const char* past_end_tag(const char* p, const std::string& end_tag) {
        if (!StringEqual(p, end_tag.c_str(), false, kEncoding))
            return nullptr;
        p = SkipWhiteSpace(p + end_tag.size(), kEncoding);
        return p && *p == '>' ? p + 1 : nullptr;
    }
};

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

int notice_reply_depth(std::string_view reply) {
    return DepthProbe().depth_of(readable(reply).c_str());
}

bool ParseNoticeReply(std::string_view reply, const KeyIdentifiers& ids, NoticeItems& items) {
    items = {};
    if (reply.size() > kMaxNoticeReplySize)
        return false;
    const std::string text = readable(reply);
    DepthProbe probe;
    if (probe.depth_of(text.c_str()) > kMaxNoticeDepth || probe.most_attributes > kMaxNoticeAttributes)
        return false;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, kEncoding);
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
